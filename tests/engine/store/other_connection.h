// A second connection to a store's file, as another process would hold it:
// for tests of what the store does beside a writer it does not know.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>

namespace tavro::engine::testing {

class OtherConnection {
 public:
  explicit OtherConnection(const std::filesystem::path& path) { sqlite3_open(path.c_str(), &db_); }
  ~OtherConnection() { sqlite3_close(db_); }
  bool exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
  // key → value of the rows whose key starts with `prefix`.
  std::map<std::string, std::string> rowsStartingWith(const std::string& prefix) {
    std::map<std::string, std::string> rows;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, "SELECT key, value FROM kv WHERE substr(key, 1, length(?1)) = ?1", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, prefix.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      rows[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
          reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace tavro::engine::testing
