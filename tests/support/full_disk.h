// Makes SQLite report a full disk for one keyed file: catches the connection
// of the record manager made next and caps the file at its current size.
#pragma once

#include <filesystem>

struct sqlite3;

namespace vq::testing {

class FullDisk {
 public:
  // Catches the connection of the record manager created while this lives
  // (before its first Open).
  FullDisk();
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // Caps the open keyed file at its size now: the next page it needs fails
  // as a full disk. Call after the file was opened.
  void Fill(const std::filesystem::path& file);
};

}  // namespace vq::testing
