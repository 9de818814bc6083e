#include "platform/fault.h"
#include "platform/printer/destinations.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace vq {
namespace {

std::string SystemError(int error) { return std::generic_category().message(error); }

class FileDestinationImpl final : public PrinterDestination {
 public:
  explicit FileDestinationImpl(std::filesystem::path path) : path_(std::move(path)) {}
  ~FileDestinationImpl() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void Write(std::string_view bytes) override {
    if (fd_ < 0) Open();
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        Fail(errno, "cannot be written");
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  void Finish() override {
    if (fd_ < 0) return;
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) Fail(errno, "cannot be written");
  }

 private:
  // Opened without blocking so that a device or FIFO nobody serves fails at
  // once rather than hanging the program; writes then block as usual.
  void Open() {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
      const int error = errno;
      throw ProgramFault{kErrorDeviceUnavailable, kAtPrinter, Sentence("cannot be opened", SystemError(error))};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
  }

  [[noreturn]] void Fail(int error, const char* what) {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    throw ProgramFault{error == ENOSPC ? kErrorOutOfPaper : kErrorDeviceFault, kAtPrinter,
                       Sentence(what, SystemError(error))};
  }

  std::string Sentence(const char* what, const std::string& reason) const {
    return "The printer file " + path_.string() + " " + what + ": " + reason + ".";
  }

  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<PrinterDestination> FileDestination(std::filesystem::path path) {
  return std::make_unique<FileDestinationImpl>(std::move(path));
}

}  // namespace vq
