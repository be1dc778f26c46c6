/*
 * Tests a key-value store kept in an SQLite file: values round-trip and survive reopening, text
 * that does not parse as JSON either throws or is moved aside under a timestamped key, and a
 * database that cannot be read or written raises an error instead of looking empty or silently
 * keeping stale data. An OtherConnection on the same file acts as another process. It lists
 * set-aside rows, deletes rows, drops the table or holds a write transaction. setWriteFailureHook
 * makes writes fail for the keys its predicate accepts.
 */
#include "engine/store/key_value_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/engine_test_support.h"
#include "engine/store/other_connection.h"

namespace tavro::engine {
namespace {

using testing::OtherConnection;
using testing::TempDir;

// Setting a key twice keeps the last value, and removing a key that was never stored must not
// throw. A key and value full of quotes and SQL-looking text must read back unchanged after the
// reopen.
TEST(KeyValueStore, RoundTripsAndPersistsAcrossReopen) {
  TempDir dir;
  {
    KeyValueStore store(dir.path() / "store.db");
    EXPECT_EQ(store.get("tavro.node"), std::nullopt);
    store.set("tavro.node", R"({"url":"ws://a:1"})");
    store.set("tavro.wallet.activewallet.v1", "first");
    store.set("tavro.wallet.activewallet.v1", "second");  // replaces
    store.set("quote'key", "value with 'quotes' and \"; DROP TABLE kv; --");
    store.set("tavro.autoLockMinutes", "9");
    store.remove("tavro.autoLockMinutes");
    store.remove("never.stored");
  }
  KeyValueStore reopened(dir.path() / "store.db");
  EXPECT_EQ(reopened.get("tavro.wallet.activewallet.v1"), "second");
  EXPECT_EQ(reopened.get("quote'key"), "value with 'quotes' and \"; DROP TABLE kv; --");
  EXPECT_EQ(reopened.get("tavro.autoLockMinutes"), std::nullopt);
  EXPECT_EQ(reopened.readJson("tavro.node"), nlohmann::json({{"url", "ws://a:1"}}));
}

// An absent key reads as null from both readers, and valid JSON passes through readJsonOrSetAside
// untouched.
TEST(KeyValueStore, UnreadableJsonIsAnErrorOrIsSetAsideNeverAbsent) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  OtherConnection other(dir.path() / "store.db");
  EXPECT_TRUE(store.readJson("absent").is_null());
  EXPECT_TRUE(store.readJsonOrSetAside("absent").is_null());
  store.set("array", "[1,2]");
  EXPECT_EQ(store.readJsonOrSetAside("array"), nlohmann::json::array({1, 2}));

  // The cases are a cut-off object, plain words and the empty string. In each, readJson throws and
  // leaves the row. readJsonOrSetAside returns null, removes the key and keeps exactly one copy of
  // the text under a "damaged.unreadable." key.
  for (const std::string text : {"{\"url\": ", "not json", ""}) {
    store.set("damaged", text);
    EXPECT_THROW(store.readJson("damaged"), UnreadableRecordError) << text;
    EXPECT_EQ(store.get("damaged"), text) << "a plain read changes nothing";

    EXPECT_TRUE(store.readJsonOrSetAside("damaged").is_null()) << text;
    EXPECT_EQ(store.get("damaged"), std::nullopt) << text;
    auto aside = other.rowsStartingWith("damaged.unreadable.");
    ASSERT_EQ(aside.size(), 1u) << text;
    EXPECT_EQ(aside.begin()->second, text);
    // Clears both the damaged row and its copy so the next case again counts exactly one, while
    // "array" stays.
    other.exec("DELETE FROM kv WHERE key <> 'array'");
  }
}

// setAside on an absent key returns nullopt. Each call moves the current value to a fresh key
// ending in a millisecond Unix time, which must be no earlier than the time taken before and
// within 60 s of it. The listener is told each (key, new key) pair in order.
TEST(KeyValueStore, SetAsideKeepsEveryEarlierRecordUnderItsTime) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  OtherConnection other(dir.path() / "store.db");
  std::vector<std::string> reported;
  store.setSetAsideListener([&](std::string_view key, std::string_view aside) {
    reported.push_back(std::string(key) + " -> " + std::string(aside));
  });
  EXPECT_EQ(store.setAside("absent"), std::nullopt);
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  store.set("record", "first");
  const std::string firstKey = *store.setAside("record");
  store.set("record", "second");
  const std::string secondKey = *store.setAside("record");

  const auto rows = other.rowsStartingWith("record.unreadable.");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.at(firstKey), "first");
  EXPECT_EQ(rows.at(secondKey), "second");
  const int64_t stamp = std::stoll(firstKey.substr(std::string("record.unreadable.").size()));
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, before + 60'000);
  EXPECT_EQ(reported, (std::vector<std::string>{"record -> " + firstKey, "record -> " + secondKey}));

  // A refused move leaves the record where it was.
  store.set("record", "third");
  // With every write refused, the move must throw, keep "third" under its key and add no third
  // copy.
  store.setWriteFailureHook([](std::string_view) { return true; });
  EXPECT_THROW(store.setAside("record"), Error);
  store.setWriteFailureHook(nullptr);
  EXPECT_EQ(store.get("record"), "third");
  EXPECT_EQ(other.rowsStartingWith("record.unreadable.").size(), 2u);
}

// After the other connection drops the kv table, each of the three reads must throw a Storage
// error with the fixed message and never answer as if the key were absent.
TEST(KeyValueStore, ADatabaseThatCannotBeReadIsAnErrorNotAbsence) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  store.set("tavro.node", R"({"url":"ws://a:1"})");
  OtherConnection other(dir.path() / "store.db");
  ASSERT_TRUE(other.exec("DROP TABLE kv"));
  for (auto read : std::vector<std::function<void()>>{[&] { store.get("tavro.node"); },
                                                      [&] { store.readJson("tavro.node"); },
                                                      [&] { store.readJsonOrSetAside("tavro.node"); }}) {
    try {
      read();
      ADD_FAILURE() << "a failed read answered";
    } catch (const EngineError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::Storage);
      EXPECT_STREQ(error.what(), "Could not read local storage.");
    }
  }
}

// The other connection's BEGIN IMMEDIATE holds the write lock, so both writes must throw and no
// "record." copy may appear.
TEST(KeyValueStore, AWriteWhileAnotherConnectionHoldsTheDatabaseFailsAndChangesNothing) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db", std::chrono::milliseconds(20));
  store.set("record", "mine");
  OtherConnection other(dir.path() / "store.db");
  ASSERT_TRUE(other.exec("BEGIN IMMEDIATE; INSERT INTO kv VALUES('theirs', 'x')"));
  EXPECT_THROW(store.set("record", "new"), Error);
  EXPECT_THROW(store.setAside("record"), Error);
  // In write-ahead-log mode a reader is not blocked by another connection's open write
  // transaction.
  EXPECT_EQ(store.get("record"), "mine") << "reads go on beside a writer";
  ASSERT_TRUE(other.exec("COMMIT"));
  // The other connection's insert becomes visible to this store once it commits.
  EXPECT_EQ(store.get("theirs"), "x");
  EXPECT_EQ(other.rowsStartingWith("record.").size(), 0u);
}

TEST(KeyValueStore, UsesWriteAheadLogWithFullSync) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  EXPECT_EQ(store.pragma("journal_mode"), "wal");
  EXPECT_EQ(store.pragma("synchronous"), "2");  // FULL
}

// The hook fails only "tavro.node", so set and remove on it throw while "other" is still written.
// Clearing the hook shows the old value survived.
TEST(KeyValueStore, FailedWriteThrowsAndKeepsTheOldValue) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  store.set("tavro.node", "old");
  store.setWriteFailureHook([](std::string_view key) { return key == "tavro.node"; });
  EXPECT_THROW(store.set("tavro.node", "new"), Error);
  EXPECT_THROW(store.remove("tavro.node"), Error);
  store.set("other", "fine");
  store.setWriteFailureHook(nullptr);
  EXPECT_EQ(store.get("tavro.node"), "old");
  EXPECT_EQ(store.get("other"), "fine");
}

TEST(KeyValueStore, OpeningSomethingThatIsNotADatabaseFails) {
  TempDir dir;
  // The parent folder does not exist, so the file cannot be created.
  EXPECT_THROW(KeyValueStore(dir.path() / "missing-folder" / "store.db"), Error);
  std::filesystem::path garbage = dir.path() / "garbage.db";
  {
    std::FILE* file = std::fopen(garbage.c_str(), "wb");
    std::string junk(4096, 'x');
    std::fwrite(junk.data(), 1, junk.size(), file);
    std::fclose(file);
  }
  // 4096 bytes of 'x' do not start with an SQLite header, so opening must fail instead of treating
  // the file as an empty store.
  EXPECT_THROW(KeyValueStore{garbage}, Error);
}

}  // namespace
}  // namespace tavro::engine
