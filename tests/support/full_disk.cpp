#include "support/full_disk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace vq::testing {
namespace {

sqlite3* lastConnection = nullptr;

int RememberConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
  lastConnection = db;
  return SQLITE_OK;
}

}  // namespace

FullDisk::FullDisk() {
  lastConnection = nullptr;
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(RememberConnection));
}

FullDisk::~FullDisk() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(RememberConnection)); }

void FullDisk::Fill(const std::filesystem::path& file) {
  ASSERT_NE(lastConnection, nullptr) << "no record manager connection was opened";
  sqlite3_stmt* list = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(lastConnection, "PRAGMA database_list", -1, &list, nullptr), SQLITE_OK);
  std::string schema;
  while (sqlite3_step(list) == SQLITE_ROW) {
    const std::string path = reinterpret_cast<const char*>(sqlite3_column_text(list, 2));
    if (std::filesystem::path(path).filename() == file.filename()) {
      schema = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
    }
  }
  sqlite3_finalize(list);
  ASSERT_FALSE(schema.empty()) << file << " is not attached";
  const std::string sql = "PRAGMA " + schema + ".max_page_count = 1";  // clamps to the page count
  ASSERT_EQ(sqlite3_exec(lastConnection, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
}

}  // namespace vq::testing
