// Change events and the handling of SDK wallet events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/engine_test_peer.h"
#include "engine/engine_test_support.h"

namespace tavro::engine {
namespace {

using ::testing::ElementsAre;
using testing::EngineFixture;
using testing::runToEnd;

// Listeners run in subscription order, and one may unsubscribe itself during emit without
// disturbing the others.
TEST(WalletEngineEvents, ListenersRunInOrderAndUnsubscribe) {
  EngineFixture f;
  std::vector<std::string> calls;
  auto unsubscribeA = f.engine->subscribe([&] { calls.push_back("a"); });
  std::function<void()> unsubscribeB;
  unsubscribeB = f.engine->subscribe([&] {
    calls.push_back("b");
    unsubscribeB();  // removing itself mid-emit is allowed
  });
  // Its unsubscribe function is discarded, so c stays registered for the whole test.
  f.engine->subscribe([&] { calls.push_back("c"); });

  f.engine->emit();
  EXPECT_THAT(calls, ElementsAre("a", "b", "c"));

  calls.clear();
  unsubscribeA();
  f.engine->emit();
  EXPECT_THAT(calls, ElementsAre("c"));
}

TEST(WalletEngineEvents, ListenerRemovedByAnEarlierOneIsNotCalled) {
  EngineFixture f;
  std::vector<std::string> calls;
  std::function<void()> unsubscribeB;
  f.engine->subscribe([&] {
    calls.push_back("a");
    unsubscribeB();
  });
  // Subscribed after a, whose call removes it before its turn comes in the same emit.
  unsubscribeB = f.engine->subscribe([&] { calls.push_back("b"); });
  f.engine->emit();
  EXPECT_THAT(calls, ElementsAre("a"));
}

class WalletEventsTest : public ::testing::Test {
 protected:
  // Every test starts with an initialised engine that has a wallet, and it counts emits so tests
  // can check one emit per event.
  void SetUp() override {
    f.initEngine();
    f.engine->ensureWallet();
    f.engine->subscribe([this] { ++emits; });
  }
  const EngineState& state() { return f.engine->state(); }

  EngineFixture f;
  int emits = 0;
};

TEST_F(WalletEventsTest, CountsEveryEventAndKeepsTheLastTenTypesOldestFirst) {
  // Twelve events go into a ten-slot history, so type-1 and type-2 are dropped.
  for (int i = 1; i <= 12; ++i) f.wallet().fire("type-" + std::to_string(i), nlohmann::json::object());
  EXPECT_EQ(state().eventCount, 12u);
  EXPECT_EQ(emits, 12);
  EXPECT_THAT(state().lastEventTypes, ElementsAre("type-3", "type-4", "type-5", "type-6", "type-7", "type-8",
                                                  "type-9", "type-10", "type-11", "type-12"));
}

TEST_F(WalletEventsTest, ConnectionAndSyncEvents) {
  f.wallet().fire("connect");
  EXPECT_EQ(state().conn, ConnectionState::Connected);

  // Each case pairs the event data with the synced value expected after it.
  const std::pair<nlohmann::json, bool> syncCases[] = {
      {{{"isSynced", true}}, true},
      {{{"synced", false}}, false},
      {{{"isSynced", true}, {"synced", false}}, true},   // isSynced wins
      {{{"isSynced", "yes"}, {"synced", true}}, true},   // non-bool isSynced: use synced
  };
  for (const auto& [data, expected] : syncCases) {
    f.wallet().fire("sync-state", data);
    EXPECT_EQ(state().synced, expected) << data;
  }
  // None of these has a bool isSynced or synced, so synced keeps the true left by the last case.
  for (const nlohmann::json& data : {nlohmann::json::object(), nlohmann::json({{"isSynced", 1}}), nlohmann::json()}) {
    f.wallet().fire("sync-state", data);
    EXPECT_TRUE(state().synced) << "no bool leaves synced unchanged: " << data;
  }

  f.wallet().fire("server-status", {{"isSynced", false}});
  EXPECT_FALSE(state().synced);
  f.wallet().fire("server-status", {{"synced", true}});
  // synced keeps the false set by the first server-status.
  EXPECT_FALSE(state().synced) << "server-status reads isSynced only";
  // Sets synced back to true so that the disconnect below is seen to clear it.
  f.wallet().fire("server-status", {{"isSynced", true}});

  f.wallet().fire("disconnect");
  EXPECT_EQ(state().conn, ConnectionState::Disconnected);
  EXPECT_FALSE(state().synced);
}

TEST_F(WalletEventsTest, BalanceEvents) {
  // The peer writes state directly, to show which parts of a balance event change it.
  EngineTestPeer::state(*f.engine).scanning = true;
  EngineTestPeer::state(*f.engine).balance = {7, 7};
  f.wallet().fire("balance", {{"other", 1}});
  EXPECT_FALSE(state().scanning);
  EXPECT_FALSE(state().gotBalanceEvent);
  EXPECT_EQ(state().balance.mature, 7u) << "no balance member: only scanning clears";

  EngineTestPeer::state(*f.engine).scanning = true;
  // The mature amount is the largest uint64, given as a string and read without loss.
  f.wallet().fire("balance", {{"balance", {{"mature", "18446744073709551615"}, {"pending", 250}}}});
  EXPECT_FALSE(state().scanning);
  EXPECT_TRUE(state().gotBalanceEvent);
  EXPECT_EQ(state().balance.mature, 18446744073709551615u);
  EXPECT_EQ(state().balance.pending, 250u);

  // Amounts may arrive as strings or numbers.
  f.wallet().fire("balance", {{"balance", {{"pending", "12"}}}});
  EXPECT_EQ(state().balance.mature, 0u) << "a missing amount counts as 0";
  EXPECT_EQ(state().balance.pending, 12u);
}

TEST_F(WalletEventsTest, UnknownTypesAreOnlyCounted) {
  EngineState before = state();
  // An error event is counted like any unknown type and changes no state.
  f.wallet().fire("error", "node said no");
  f.wallet().fire("utxo-proc-start");
  EXPECT_EQ(state().eventCount, before.eventCount + 2);
  EXPECT_EQ(state().conn, before.conn);
  EXPECT_EQ(state().synced, before.synced);
  EXPECT_EQ(emits, 2);
}

TEST_F(WalletEventsTest, EventsOfADroppedWalletAreIgnored) {
  // Keeps the listener of the wallet that setNode replaces, so events can be fired into it
  // afterwards.
  sdk::WalletEventListener oldListener = f.wallet().listener;
  runToEnd(f.io, f.engine->setNode({"ws://127.0.0.1:23610", "devnet"}));
  uint64_t count = state().eventCount;
  // A connect from the dropped wallet changes neither the count nor the connection.
  oldListener(sdk::WalletEvent{"connect", nullptr});
  EXPECT_EQ(state().eventCount, count);
  EXPECT_EQ(state().conn, ConnectionState::Disconnected);
}

}  // namespace
}  // namespace tavro::engine
