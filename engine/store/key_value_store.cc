/*
 * Keeps string values by key in one SQLite table, using three statements prepared once and reused
 * for every read, write and delete. Each use binds its parameters, and a scope guard resets the
 * statement afterwards, so a throw leaves it ready for the next call. The JSON readers parse
 * without exceptions and then either throw on a damaged record or move it aside under a fresh key
 * inside one write transaction. A hook can make chosen writes fail, and a listener hears of each
 * record set aside.
 */
#include "engine/store/key_value_store.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>

#include "engine/support/messages.h"
#include "sdk/error.h"

namespace tavro::engine {
namespace {

// SQLITE_PREPARE_PERSISTENT marks the statement as one that is kept and reused.
sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
    throw EngineError(ErrorKind::Storage, std::string("Could not prepare local storage: ") + sqlite3_errmsg(db));
  }
  return statement;
}

void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since the view need not outlive the call;
  // passing the length means no terminator is needed.
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Resets a statement when the scope ends, whatever happened in between.
struct StatementReset {
  sqlite3_stmt* statement;
  ~StatementReset() {
    // Clearing the bindings as well means the next use cannot pick up an old key or value.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

}  // namespace

KeyValueStore::KeyValueStore(const std::filesystem::path& path, std::chrono::milliseconds busyWait) {
  // NOMUTEX drops SQLite's own locking on this connection, so it must be used from one thread at a
  // time.
  int rc = sqlite3_open_v2(path.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // On any failure below, all statements and the connection are released; finalize and close
  // accept the still-null pointers.
  try {
    if (rc != SQLITE_OK) {
      throw EngineError(ErrorKind::Storage, "Could not open local storage at " + path.string() + ": " +
                  (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
    }
    sqlite3_busy_timeout(db_, static_cast<int>(busyWait.count()));
    char* message = nullptr;
    // WAL with FULL sync makes each commit durable; the table is created on first open only.
    rc = sqlite3_exec(db_,
                      "PRAGMA journal_mode=WAL;"
                      "PRAGMA synchronous=FULL;"
                      "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);",
                      nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      std::string detail = message ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
      throw EngineError(ErrorKind::Storage, "Could not open local storage at " + path.string() + ": " + detail);
    }
    select_ = prepare(db_, "SELECT value FROM kv WHERE key = ?1");
    upsert_ = prepare(db_,
                      "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    delete_ = prepare(db_, "DELETE FROM kv WHERE key = ?1");
  } catch (...) {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_close(db_);
    throw;
  }
}

KeyValueStore::~KeyValueStore() {
  sqlite3_finalize(select_);
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_);
  sqlite3_close(db_);
}

std::optional<std::string> KeyValueStore::get(std::string_view key) {
  StatementReset reset{select_};
  bindText(select_, 1, key);
  const int rc = sqlite3_step(select_);
  // A step that finds no row means the key is absent, which is not an error.
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) throw EngineError(kStorageReadFailed);
  const unsigned char* text = sqlite3_column_text(select_, 0);
  // NOT NULL column: a null here is a read that went wrong (out of memory).
  if (text == nullptr) throw EngineError(kStorageReadFailed);
  // The byte count is used so that embedded zero bytes are kept.
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(select_, 0)));
}

nlohmann::json KeyValueStore::readJson(std::string_view key) {
  std::optional<std::string> text = get(key);
  // A missing key reads as JSON null, just as a stored literal null would.
  if (!text) return nullptr;
  nlohmann::json value = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  // Returned without a copy: copying a deeply nested value recurses once per
  // level and a damaged record could overflow the stack.
  if (value.is_discarded()) throw UnreadableRecordError();
  return value;
}

nlohmann::json KeyValueStore::readJsonOrSetAside(std::string_view key) {
  std::optional<std::string> text = get(key);
  if (!text) return nullptr;
  nlohmann::json value = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    // A damaged record is moved aside and then reads as absent.
    setAside(key);
    return nullptr;
  }
  return value;
}

std::optional<std::string> KeyValueStore::setAside(std::string_view key) {
  if (failWrite_ && failWrite_(key)) throw EngineError(kStorageWriteFailed);
  // IMMEDIATE takes the write lock up front, so the read, the search for a free name and the move
  // form one atomic step.
  if (!execute("BEGIN IMMEDIATE")) throw EngineError(kStorageWriteFailed);
  std::optional<std::string> aside;
  try {
    std::optional<std::string> value = get(key);
    if (value) {
      const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch());
      // For key "k" at 12345 ms the new key is "k.unreadable.12345", then "k.unreadable.12345.2",
      // ".3" and so on until the key is unused.
      const std::string base = std::string(key) + ".unreadable." + std::to_string(now.count());
      aside = base;
      for (int n = 2; get(*aside); ++n) aside = base + "." + std::to_string(n);
      std::string_view moved = *value;
      // Copy first, then delete: a failure between the two is rolled back, so the value is never
      // lost.
      write(upsert_, *aside, &moved);
      write(delete_, key, nullptr);
    }
  } catch (...) {
    execute("ROLLBACK");
    throw;
  }
  if (!execute("COMMIT")) {
    execute("ROLLBACK");
    throw EngineError(kStorageWriteFailed);
  }
  // The listener is told only after the commit and only when a value moved; a missing key returns
  // none without telling it.
  if (aside && setAsideListener_) setAsideListener_(key, *aside);
  return aside;
}

void KeyValueStore::setSetAsideListener(SetAsideListener listener) { setAsideListener_ = std::move(listener); }

// Reports success only; the error text is discarded.
bool KeyValueStore::execute(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void KeyValueStore::set(std::string_view key, std::string_view value) {
  write(upsert_, key, &value);
}

void KeyValueStore::remove(std::string_view key) { write(delete_, key, nullptr); }

// A null value is used for the delete, which binds only the key.
void KeyValueStore::write(sqlite3_stmt* statement, std::string_view key, const std::string_view* value) {
  if (failWrite_ && failWrite_(key)) throw EngineError(kStorageWriteFailed);
  StatementReset reset{statement};
  bindText(statement, 1, key);
  if (value) bindText(statement, 2, *value);
  if (sqlite3_step(statement) != SQLITE_DONE) throw EngineError(kStorageWriteFailed);
}

std::string KeyValueStore::pragma(std::string_view name) {
  // Pragma names cannot be bound as parameters, so only plain identifiers pass.
  for (char c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) throw Error("invalid pragma name");
  }
  std::string sql = "PRAGMA " + std::string(name);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw EngineError(ErrorKind::Storage, std::string("Could not read ") + sql + ": " + sqlite3_errmsg(db_));
  }
  std::string result;
  // Returns the first column of the first row as text, or an empty string when there is no row or
  // the value is null.
  if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
    result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  return result;
}

void KeyValueStore::setWriteFailureHook(WriteFailureHook hook) { failWrite_ = std::move(hook); }

}  // namespace tavro::engine
