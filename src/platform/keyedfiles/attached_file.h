// One keyed file attached to the manager's connection under its own schema
// name, with its definition and every statement the operations need,
// prepared once at Open and kept until the file is closed.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/keyedfiles/keyed_file_format.h"
#include "platform/keyedfiles/sqlite_support.h"

namespace vq::keyed::detail {

// The queries of one key path. Each selects (id, data) of at most one record.
struct KeyPathQueries {
  Statement equal;         // ?1 = key: first record with that key
  Statement atLeast;       // ?1 = key: first record whose key is not below it
  Statement first;         // first record of the path
  // ?1 = key, ?2 = id: every record after it in key order. Get Next steps it
  // while a scan goes on; `scanAt` is the id of the record it stands on, or
  // -1 when it is reset.
  Statement scan;
  mutable std::int64_t scanAt = -1;
};

class AttachedFile {
 public:
  // Attaches the existing file at `path` as `schema`, checks that it is one
  // of ours and prepares its statements. Returns the status; on failure the
  // file is detached again.
  static int Attach(sqlite3* db, std::string schema, const std::filesystem::path& path,
                    std::unique_ptr<AttachedFile>& out);
  // Finalizes the statements and detaches the file.
  ~AttachedFile();
  AttachedFile(const AttachedFile&) = delete;
  AttachedFile& operator=(const AttachedFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  const std::string& Schema() const { return schema_; }
  int RecordLength() const { return layout_.recordLength; }
  int KeyCount() const { return static_cast<int>(layout_.keys.size()); }
  const KeySpec& Key(int keyNumber) const { return layout_.keys[keyNumber]; }
  // The bytes of key `keyNumber` inside `record`.
  std::span<const std::uint8_t> KeyOf(std::span<const std::uint8_t> record, int keyNumber) const;

  const KeyPathQueries& Queries(int keyNumber) const { return paths_[keyNumber]; }
  // Ends the scans of every key path, releasing what they hold of the file.
  void ResetScans() const;
  // ?1 = record, ?2.. = its keys.
  sqlite3_stmt* Insert() const { return insert_.get(); }
  // ?1 = record, ?2.. = its keys, last = id.
  sqlite3_stmt* Update() const { return update_.get(); }
  // ?1 = id.
  sqlite3_stmt* Delete() const { return delete_.get(); }
  // ?1 = id; selects (id, data).
  sqlite3_stmt* ById() const { return byId_.get(); }
  // Selects the number of records.
  sqlite3_stmt* Count() const { return count_.get(); }

  // Binds the record and its keys as Insert and Update expect them.
  void BindRecord(sqlite3_stmt* statement, std::span<const std::uint8_t> record) const;

 private:
  AttachedFile(sqlite3* db, std::string schema, std::filesystem::path path)
      : db_(db), schema_(std::move(schema)), path_(std::move(path)) {}
  int PrepareAll();

  sqlite3* db_;
  std::string schema_;
  std::filesystem::path path_;
  FileLayout layout_;
  std::vector<KeyPathQueries> paths_;
  Statement insert_, update_, delete_, byId_, count_;
};

}  // namespace vq::keyed::detail
