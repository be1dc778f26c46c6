// The stored settings: auto-lock minutes and the node.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine_test_support.h"
#include "engine/node/node_settings.h"
#include "engine/session/auto_lock.h"
#include "tavro/build_settings.h"

namespace tavro::engine {
namespace {

using testing::TempDir;

// Absent or unreadable text gives 5, empty or blank text gives 0, and negatives give 0. Fractions
// are cut down (7.9 gives 7), values above 1440 are clamped, and surrounding whitespace, a plus
// sign and exponents are accepted. Infinity, NaN, hex and overflow such as 1e999 give 5, while an
// underflowing 1e-999 gives 0.
TEST(AutoLockMinutes, ReadingRules) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  EXPECT_EQ(loadAutoLockMinutes(store), 5) << "absent";
  const std::pair<const char*, int> cases[] = {
      {"abc", 5},      {"12abc", 5}, {"", 0},      {"   ", 0},       {"-3", 0},    {"7.9", 7},
      {"2000", 1440},  {" 15 ", 15}, {"\t30\n", 30}, {"1e2", 100},  {"+8", 8},    {".5", 0},
      {"5.", 5},       {"Infinity", 5}, {"-Infinity", 5}, {"NaN", 5}, {"0x10", 5}, {"1e999", 5},
      {"1e-999", 0},   {"1,5", 5},   {"1440", 1440}, {"-0.5", 0},  {"e5", 5},    {"1e", 5},
  };
  for (const auto& [text, expected] : cases) {
    store.set(kAutoLockMinutesKey, text);
    EXPECT_EQ(loadAutoLockMinutes(store), expected) << "stored text '" << text << "'";
  }
}

// Saving cuts fractions down and clamps to 0 to 1440. NaN throws an Error, and so does a failed
// store write.
TEST(AutoLockMinutes, SavingRoundsDownClampsAndPassesStoreFailuresOn) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  const std::pair<double, const char*> cases[] = {{7.9, "7"}, {-4, "0"}, {5000, "1440"}, {0, "0"}, {30, "30"}};
  for (const auto& [minutes, stored] : cases) {
    saveAutoLockMinutes(store, minutes);
    EXPECT_EQ(store.get(kAutoLockMinutesKey), stored) << minutes;
  }
  EXPECT_THROW(saveAutoLockMinutes(store, std::nan("")), Error);
  store.setWriteFailureHook([](std::string_view) { return true; });
  EXPECT_THROW(saveAutoLockMinutes(store, 10), Error);
}

// Mainnet and testnet-10 use wss on the public host, on ports 23110 and 23210. Devnet uses plain
// ws on this machine, and there is no simnet preset. The default node is the mainnet preset.
TEST(NodeSettings, PresetsUseThePublicHostAndLocalDevnet) {
  const std::string host = build::kPublicNodeHost;
  EXPECT_EQ(nodePresets().at("mainnet"), (NodeSettings{"wss://" + host + ":23110", "mainnet"}));
  EXPECT_EQ(nodePresets().at("testnet-10"), (NodeSettings{"wss://" + host + ":23210", "testnet-10"}));
  EXPECT_EQ(nodePresets().at("devnet"), (NodeSettings{"ws://127.0.0.1:23610", "devnet"}));
  EXPECT_EQ(nodePresets().count("simnet"), 0u);
  EXPECT_EQ(defaultNode(), nodePresets().at("mainnet"));
}

// An empty string or a non-string member falls back to the preset's value for that member alone. A
// body that is not a JSON object falls back to the whole preset.
TEST(NodeSettings, LoadingFallsBackToTheMainnetPresetMemberByMember) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  const NodeSettings& preset = defaultNode();
  EXPECT_EQ(loadNodeSettings(store), preset) << "nothing stored";
  const std::pair<const char*, NodeSettings> cases[] = {
      {R"({"url":"ws://10.0.0.2:23610","networkId":"devnet"})", {"ws://10.0.0.2:23610", "devnet"}},
      {R"({"url":"","networkId":"testnet-10"})", {preset.url, "testnet-10"}},
      {R"({"url":"ws://h:1","networkId":""})", {"ws://h:1", preset.networkId}},
      {R"({"url":5,"networkId":["devnet"]})", preset},
      {R"({"url":"ws://h:1"})", {"ws://h:1", preset.networkId}},
      {"[1,2]", preset},
      {"{broken", preset},
  };
  for (const auto& [stored, expected] : cases) {
    store.set(kNodeSettingsKey, stored);
    EXPECT_EQ(loadNodeSettings(store), expected) << stored;
  }
}

// A failed save throws and leaves the earlier stored node readable.
TEST(NodeSettings, SaveRoundTripsAndPassesStoreFailuresOn) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  NodeSettings custom{"ws://192.168.1.5:23610", "simnet"};
  saveNodeSettings(store, custom);
  EXPECT_EQ(loadNodeSettings(store), custom);
  store.setWriteFailureHook([](std::string_view) { return true; });
  EXPECT_THROW(saveNodeSettings(store, defaultNode()), Error);
  EXPECT_EQ(loadNodeSettings(store), custom);
}

}  // namespace
}  // namespace tavro::engine
