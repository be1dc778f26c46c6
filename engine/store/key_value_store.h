// The wallet's persistent string-to-string store: one SQLite database,
// `kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)`, in WAL mode with
// synchronous=FULL. Every write is its own transaction, so a crash leaves
// either the old or the new value of a key, never half of one.
//
// Not thread-safe: the engine reads and writes it on the engine thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tavro::engine {

class KeyValueStore {
 public:
  // Opens (creating when absent) the database file at `path`; its folder must
  // exist. Throws tavro::Error when the file cannot be opened as a database.
  explicit KeyValueStore(const std::filesystem::path& path);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // The stored text, or nullopt when the key is absent or cannot be read.
  std::optional<std::string> get(std::string_view key);

  // The stored value parsed as JSON; a null json when the key is absent or
  // its text is not valid JSON (the common "absent or damaged reads as
  // empty" rule; the caller then applies its own default).
  nlohmann::json readJson(std::string_view key);

  // Stores `value` under `key`, replacing an earlier value. Throws
  // tavro::Error when the write fails; the old value then stays.
  void set(std::string_view key, std::string_view value);

  // Deletes `key`; deleting an absent key succeeds. Throws like set().
  void remove(std::string_view key);

  // The value of a PRAGMA on this connection, as text (for diagnostics).
  std::string pragma(std::string_view name);

  // Fault injection: while a hook is set, each write first calls it with the
  // key and fails like a refused disk write when it returns true.
  using WriteFailureHook = std::function<bool(std::string_view key)>;
  void setWriteFailureHook(WriteFailureHook hook);

 private:
  void write(sqlite3_stmt* statement, std::string_view key, const std::string_view* value);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  WriteFailureHook failWrite_;
};

}  // namespace tavro::engine
