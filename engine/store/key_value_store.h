// The wallet's persistent string-to-string store: one SQLite database,
// `kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)`, in WAL mode with
// synchronous=FULL. Every write is its own transaction, so a crash leaves
// either the old or the new value of a key, never half of one.
//
// Absent and unreadable are different answers: a key that is not there
// reads as nothing, a read that SQLite cannot complete throws, and a record
// whose text cannot be used is moved aside (setAside) rather than
// overwritten, so it can still be recovered.
//
// Not thread-safe: the engine reads and writes it on the engine thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/support/messages.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tavro::engine {

// A stored text that is not what its reader needs (not JSON, say).
class UnreadableRecordError : public EngineError {
 public:
  UnreadableRecordError() : EngineError(kStoredRecordUnreadable) {}
};

class KeyValueStore {
 public:
  // Opens (creating when absent) the database file at `path`; its folder must
  // exist. Throws tavro::Error when the file cannot be opened as a database.
  // A write waits up to `busyWait` for another connection to let go.
  explicit KeyValueStore(const std::filesystem::path& path,
                         std::chrono::milliseconds busyWait = std::chrono::milliseconds(5000));
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // The stored text, or nullopt when the key is absent. Throws
  // EngineError(kStorageReadFailed) when the database cannot be read (busy,
  // locked, damaged): that is not "absent".
  std::optional<std::string> get(std::string_view key);

  // The stored value parsed as JSON; a null json when the key is absent.
  // Throws UnreadableRecordError when the text is not valid JSON, and like
  // get().
  nlohmann::json readJson(std::string_view key);

  // readJson for a reader that goes on with its default and may write it:
  // an unreadable text is moved aside first (setAside) and reads as absent,
  // so the default never replaces it. Throws on store failures.
  nlohmann::json readJsonOrSetAside(std::string_view key);

  // Moves the record under `key` unchanged to "<key>.unreadable.<ms since
  // the epoch>" (with ".2", ".3", ... appended should that key exist) in one
  // transaction, and returns that key; nothing when `key` is absent. Throws
  // EngineError(kStorageWriteFailed) when the move fails (the record then
  // stays where it was).
  std::optional<std::string> setAside(std::string_view key);

  // Called with the old and the new key after each record set aside (for
  // the log: keys only, never values).
  using SetAsideListener = std::function<void(std::string_view key, std::string_view asideKey)>;
  void setSetAsideListener(SetAsideListener listener);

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
  bool execute(const char* sql);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  WriteFailureHook failWrite_;
  SetAsideListener setAsideListener_;
};

}  // namespace tavro::engine
