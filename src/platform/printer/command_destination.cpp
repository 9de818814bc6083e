#include "platform/fault.h"
#include "platform/printer/destinations.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

extern char** environ;

namespace vq {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::string SystemError(int error) { return std::generic_category().message(error); }

// Blocks SIGPIPE for the calling thread while it writes to the pipe, so that
// a command that stops reading yields EPIPE instead of ending the program.
// A SIGPIPE raised meanwhile is taken off the pending set before the old mask
// comes back.
class PipeSignalBlock {
 public:
  PipeSignalBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    wasPending_ = Pending();
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
  }
  ~PipeSignalBlock() {
    if (!wasPending_ && Pending()) {
      const timespec noWait{};
      while (sigtimedwait(&pipe_, nullptr, &noWait) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  PipeSignalBlock(const PipeSignalBlock&) = delete;
  PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;

 private:
  static bool Pending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
  }

  sigset_t pipe_;
  sigset_t saved_;
  bool wasPending_ = false;
};

class CommandDestinationImpl final : public PrinterDestination {
 public:
  CommandDestinationImpl(std::vector<std::string> argv, std::chrono::milliseconds writeTimeout)
      : argv_(std::move(argv)), writeTimeout_(writeTimeout) {}
  ~CommandDestinationImpl() override { Abandon(); }

  void Write(std::string_view bytes) override {
    if (pid_ < 0) Start();
    const PipeSignalBlock block;
    SteadyClock::time_point deadline = SteadyClock::now() + writeTimeout_;
    while (!bytes.empty()) {
      const ssize_t written = ::write(input_, bytes.data(), bytes.size());
      if (written >= 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
        deadline = SteadyClock::now() + writeTimeout_;
      } else if (errno == EAGAIN) {
        WaitUntilWritable(deadline);
      } else if (errno == EPIPE) {
        Fail(kErrorDeviceFault, "stopped reading its input");
      } else if (errno != EINTR) {
        Fail(kErrorDeviceFault, "cannot be written: " + SystemError(errno));
      }
    }
  }

  void Finish() override {
    if (pid_ < 0) return;
    ::close(std::exchange(input_, -1));
    int status = 0;
    const int error = Reap(status);
    if (error != 0) Fail(kErrorDeviceFault, "cannot be waited for: " + SystemError(error));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      Fail(kErrorDeviceFault, "failed with exit status " + std::to_string(WEXITSTATUS(status)));
    }
    if (WIFSIGNALED(status)) {
      Fail(kErrorDeviceFault, "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                                  strsignal(WTERMSIG(status)) + ")");
    }
  }

 private:
  // The program gets the read end of a pipe as standard input, /dev/null as
  // standard output and error, an empty signal mask and the default SIGPIPE
  // action.
  void Start() {
    if (argv_.empty()) throw ProgramFault{kErrorDeviceUnavailable, kAtPrinter, "The printer command is empty."};
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) CannotStart(errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> arguments;
    for (std::string& word : argv_) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, arguments[0], &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    if (error != 0) {
      ::close(pipeEnds[1]);
      CannotStart(error);
    }
    ::fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    pid_ = pid;
    input_ = pipeEnds[1];
  }

  void WaitUntilWritable(SteadyClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) Fail(kErrorDeviceTimeout, "is not taking its input");
    pollfd input{input_, POLLOUT, 0};
    if (::poll(&input, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
      Fail(kErrorDeviceFault, "cannot be written: " + SystemError(errno));
    }
  }

  // Returns 0 or the error of waitpid.
  int Reap(int& status) {
    const pid_t pid = std::exchange(pid_, -1);
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  // Stops a job that went wrong, so that the next Write starts the program afresh.
  void Abandon() {
    if (pid_ < 0) return;
    ::close(std::exchange(input_, -1));
    ::kill(pid_, SIGKILL);
    int status = 0;
    Reap(status);
  }

  [[noreturn]] void CannotStart(int error) {
    throw ProgramFault{kErrorDeviceUnavailable, kAtPrinter,
                       "The printer command " + argv_[0] + " cannot be started: " + SystemError(error) + "."};
  }

  [[noreturn]] void Fail(int code, const std::string& what) {
    Abandon();
    throw ProgramFault{code, kAtPrinter, "The printer command " + argv_[0] + " " + what + "."};
  }

  std::vector<std::string> argv_;
  std::chrono::milliseconds writeTimeout_;
  pid_t pid_ = -1;
  int input_ = -1;
};

}  // namespace

std::unique_ptr<PrinterDestination> CommandDestination(std::vector<std::string> argv,
                                                       std::chrono::milliseconds writeTimeout) {
  return std::make_unique<CommandDestinationImpl>(std::move(argv), writeTimeout);
}

}  // namespace vq
