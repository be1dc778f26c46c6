#include "engine/store/key_value_store.h"

#include <gtest/gtest.h>

#include "engine/engine_test_support.h"

namespace tavro::engine {
namespace {

using testing::TempDir;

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

TEST(KeyValueStore, AbsentOrDamagedJsonReadsAsNull) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  store.set("damaged", "{\"url\": ");
  store.set("plain", "not json");
  store.set("empty", "");
  store.set("array", "[1,2]");
  EXPECT_TRUE(store.readJson("absent").is_null());
  EXPECT_TRUE(store.readJson("damaged").is_null());
  EXPECT_TRUE(store.readJson("plain").is_null());
  EXPECT_TRUE(store.readJson("empty").is_null());
  EXPECT_EQ(store.readJson("array"), nlohmann::json::array({1, 2}));
}

TEST(KeyValueStore, UsesWriteAheadLogWithFullSync) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  EXPECT_EQ(store.pragma("journal_mode"), "wal");
  EXPECT_EQ(store.pragma("synchronous"), "2");  // FULL
}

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
  EXPECT_THROW(KeyValueStore(dir.path() / "missing-folder" / "store.db"), Error);
  std::filesystem::path garbage = dir.path() / "garbage.db";
  {
    std::FILE* file = std::fopen(garbage.c_str(), "wb");
    std::string junk(4096, 'x');
    std::fwrite(junk.data(), 1, junk.size(), file);
    std::fclose(file);
  }
  EXPECT_THROW(KeyValueStore{garbage}, Error);
}

}  // namespace
}  // namespace tavro::engine
