// Locking and changing the node.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/engine_test_peer.h"
#include "engine/engine_test_support.h"
#include "engine/session/auto_lock.h"

namespace tavro::engine {
namespace {

using ::testing::ElementsAre;
using testing::EngineFixture;
using testing::runToEnd;

// An engine that is open on a wallet, with every field lock() touches or
// must keep set to a recognisable value.
class OpenEngineTest : public ::testing::Test {
 protected:
  // ensureWallet builds the fake wallet. The connect and sync-state events then bring it to
  // connected and synced before the fields are set directly.
  void SetUp() override {
    f.initEngine();
    f.engine->ensureWallet();
    f.wallet().fire("connect");
    f.wallet().fire("sync-state", {{"isSynced", true}});
    // The peer gives write access to the private state, so each field lock() must clear holds a
    // value the test can check.
    EngineState& s = EngineTestPeer::state(*f.engine);
    s.accountId = "acc-1";
    s.signingSecret = "correct horse battery staple";
    s.gotBalanceEvent = true;
    s.accountAddresses = {"tavro:qa", "tavro:qb"};
    s.chatKeyCache = ChatKey{"acc-1|mainnet", "tavro:qa", std::string(64, 'a')};
    s.aiSpentOutpoints = {"ab:0"};
    s.receiveAddress = "tavro:qa";
    s.receiveAddresses = {"tavro:qa"};
    s.descriptorCache["acc-1"] = sdk::AccountDescriptor{};
    s.wallets = {WalletSummary{"acc-1", "pk-1", "Main", "tavro:qa", true, 5}};
    s.switchingWallet = "acc-2";
    s.balance = {100, 20};
    s.scanning = true;
    s.nodeDaa = 1234;
    s.hasUtxoIndex = true;
    // Kept by lock():
    s.addressPrefix = "tavro";
    s.coinbaseMaturity = 1500;
    s.userTxMaturity = 32;
    s.txInFlight = true;
    s.activateError = "activation failed";
    s.capsCache["model"] = CapsCacheEntry{{"02ab"}, {}};
    // The receive address produces, so the holder reward remembers it.
    runToEnd(f.io, f.engine->holderReward());
    // Subscribing last means emits counts only what the test itself causes.
    f.engine->subscribe([this] { ++emits; });
  }

  // Every web-service read answers with a producing holder reward.
  static EngineDependencies producingRewards() {
    EngineDependencies deps;
    deps.httpGet = [](std::string, std::chrono::milliseconds) -> boost::asio::awaitable<HttpResponse> {
      co_return HttpResponse{200, R"({"is_miner":true,"production_24h_tavi":5})"};
    };
    return deps;
  }

  // Built with these dependencies before SetUp runs, so the reward read in SetUp already sees the
  // producing answer.
  EngineFixture f{producingRewards()};
  int emits = 0;
};

TEST_F(OpenEngineTest, LockResetsTheListedFieldsAndKeepsTheOthers) {
  // The wallet pointer, endpoint and event count are taken before locking, so the checks below can
  // show lock() left them unchanged.
  std::shared_ptr<sdk::Wallet> wallet = f.engine->state().wallet;
  std::string endpoint = *f.engine->state().walletEndpoint;
  uint64_t events = f.engine->state().eventCount;

  // runToEnd drives the coroutine on f.io until it finishes.
  runToEnd(f.io, f.engine->lock());

  const EngineState& s = f.engine->state();
  EXPECT_FALSE(f.engine->isOpen());
  EXPECT_FALSE(s.signingSecret);
  EXPECT_FALSE(s.gotBalanceEvent);
  EXPECT_TRUE(s.accountAddresses.empty());
  EXPECT_FALSE(s.chatKeyCache);
  EXPECT_TRUE(s.aiSpentOutpoints.empty());
  EXPECT_TRUE(s.capsCache.empty()) << "escrow keys read from one node must not seal for the next";
  EXPECT_FALSE(s.receiveAddress);
  EXPECT_TRUE(s.receiveAddresses.empty());
  EXPECT_TRUE(s.descriptorCache.empty());
  EXPECT_TRUE(s.wallets.empty());
  EXPECT_FALSE(s.switchingWallet);
  // Adding the two parts shows that both are zero.
  EXPECT_EQ(s.balance.mature + s.balance.pending, 0u);
  EXPECT_EQ(s.conn, ConnectionState::Disconnected);
  EXPECT_FALSE(s.synced);
  EXPECT_FALSE(s.scanning);
  EXPECT_FALSE(s.nodeDaa);
  EXPECT_FALSE(s.hasUtxoIndex);

  EXPECT_EQ(s.wallet, wallet) << "the SDK wallet object is kept for the next unlock";
  EXPECT_EQ(s.walletEndpoint, endpoint);
  EXPECT_EQ(s.addressPrefix, "tavro");
  EXPECT_EQ(s.coinbaseMaturity, 1500u);
  EXPECT_EQ(s.userTxMaturity, 32u);
  EXPECT_TRUE(s.txInFlight);
  EXPECT_EQ(s.activateError, "activation failed");
  EXPECT_EQ(s.eventCount, events);
  EXPECT_EQ(f.engine->services().holderRewardAddress(), "tavro:qa");

  // Locking notifies subscribers exactly once, and calls stop before disconnect on the wallet.
  EXPECT_EQ(emits, 1);
  EXPECT_THAT(f.wallet().calls, ElementsAre("stop", "disconnect"));
}

// A lost submission is stored and restored for acc-1, and a pubGens entry is added. The ASSERTs
// make sure the session is not already empty, so the checks after the lock mean something.
TEST_F(OpenEngineTest, LockEndsTheWholeSession) {
  EngineState& s = EngineTestPeer::state(*f.engine);
  const sdk::Transaction lostTx;
  // The no-op callback is passed to the LostSubmissionRecord constructor.
  LostSubmissionRecord(*f.store, [](const std::string&) {})
      .add(LostSubmission{sdk::transactionIdHex(lostTx), lostTx, {}, "acc-1"});
  f.engine->submissions().restore("acc-1");
  s.pubGens["acc-1"] = nullptr;
  ASSERT_FALSE(s.session() == WalletSession{});
  ASSERT_FALSE(f.engine->submissions().lost().empty());
  runToEnd(f.io, f.engine->lock());
  // Whatever belongs to the open wallet, listed or added later, is gone.
  EXPECT_TRUE(f.engine->state().session() == WalletSession{});
  EXPECT_TRUE(f.engine->submissions().lost().empty());
}

// The pointers are taken before wiping and read after it. This only works because wipeSecrets
// zeroes the existing buffers without freeing them, and end() later returns the session to its
// default.
TEST(WalletSession, EndingItWipesItsSecretsWhereTheyLie) {
  WalletSession session;
  session.signingSecret = std::string(40, 'p');
  session.chatKeyCache = ChatKey{"acc-1|mainnet", "tavro:qa", std::string(64, 'k')};
  const char* passwordBytes = session.signingSecret->view().data();
  const char* keyBytes = session.chatKeyCache->privateKeyHex.view().data();
  session.wipeSecrets();  // what end() and the destructor do first
  // Wiped in place (cleared texts keep their pages until they go).
  EXPECT_TRUE(std::all_of(passwordBytes, passwordBytes + 40, [](char c) { return c == 0; }));
  EXPECT_TRUE(std::all_of(keyBytes, keyBytes + 64, [](char c) { return c == 0; }));
  session.end();
  EXPECT_TRUE(session == WalletSession{});
}

// Both fake calls fail, yet the lock still completes, and both calls were still attempted in
// order.
TEST_F(OpenEngineTest, LockIgnoresFailingStopAndDisconnect) {
  f.wallet().failStop = true;
  f.wallet().failDisconnect = true;
  runToEnd(f.io, f.engine->lock());
  EXPECT_FALSE(f.engine->isOpen());
  EXPECT_THAT(f.wallet().calls, ElementsAre("stop", "disconnect"));
}

// The run is marked running with no stop request. lock() requests the stop, notifies subscribers,
// then sleeps up to kLockWaitChecks times before locking anyway.
TEST_F(OpenEngineTest, LockWaitsAtMostSixtyChecksForAConsolidationThatNeverStops) {
  EngineTestPeer::state(*f.engine).consolidateRun = ConsolidateRun{true, false};
  runToEnd(f.io, f.engine->lock());
  EXPECT_EQ(f.sleeps, WalletEngine::kLockWaitChecks);  // 60 × 250 ms = 15 s at most
  EXPECT_TRUE(f.engine->state().consolidateRun->stopRequested);
  EXPECT_FALSE(f.engine->isOpen()) << "locks anyway";
  EXPECT_EQ(emits, 2) << "one for the stop request, one for the lock";
}

// The sleep hook clears running on its third call, so lock() must stop waiting right after that
// sleep.
TEST(WalletEngineLock, GoesOnAsSoonAsTheConsolidationEnds) {
  int sleeps = 0;
  // The state pointer is set once the fixture exists, before lock() can call the sleep hook.
  EngineState* state = nullptr;
  EngineDependencies deps;
  deps.sleep = [&](std::chrono::milliseconds interval) -> boost::asio::awaitable<void> {
    EXPECT_EQ(interval, WalletEngine::kLockWaitInterval);
    if (++sleeps == 3) state->consolidateRun->running = false;  // the run noticed the request
    co_return;
  };
  EngineFixture f(std::move(deps));
  state = &EngineTestPeer::state(*f.engine);
  f.initEngine();
  state->accountId = "acc";
  state->consolidateRun = ConsolidateRun{true, false};
  runToEnd(f.io, f.engine->lock());
  EXPECT_EQ(sleeps, 3);
  EXPECT_FALSE(f.engine->isOpen());
}

// Without ensureWallet no wallet is built, and lock() still resets, notifies once and builds none.
TEST(WalletEngineLock, WithoutAnyWalletStillResetsAndEmits) {
  EngineFixture f;
  f.initEngine();
  EngineTestPeer::state(*f.engine).accountId = "acc";
  int emits = 0;
  f.engine->subscribe([&] { ++emits; });
  runToEnd(f.io, f.engine->lock());
  EXPECT_FALSE(f.engine->isOpen());
  EXPECT_EQ(emits, 1);
  EXPECT_TRUE(f.builtWallets.empty());
}

// The endpoint key is "url|network". Setting the same pair again while locked builds nothing, but
// changing only the network builds a new wallet.
TEST(WalletEngineNode, SameEndpointWhileLockedRebuildsNothing) {
  EngineFixture f;
  f.initEngine();
  runToEnd(f.io, f.engine->setNode({"ws://127.0.0.1:23610", "devnet"}));
  ASSERT_EQ(f.builtWallets.size(), 1u);
  EXPECT_EQ(f.wallet().options.url, "ws://127.0.0.1:23610");
  EXPECT_EQ(f.wallet().options.networkId, "devnet");
  EXPECT_EQ(f.wallet().options.dataDir, f.dir.path());
  EXPECT_EQ(f.engine->networkId(), "devnet");
  EXPECT_EQ(f.engine->state().walletEndpoint, "ws://127.0.0.1:23610|devnet");

  runToEnd(f.io, f.engine->setNode({"ws://127.0.0.1:23610", "devnet"}));
  EXPECT_EQ(f.builtWallets.size(), 1u);

  runToEnd(f.io, f.engine->setNode({"ws://127.0.0.1:23610", "simnet"}));
  EXPECT_EQ(f.builtWallets.size(), 2u) << "another network is another endpoint";
  EXPECT_EQ(f.engine->networkId(), "simnet");
}

// While open, even the unchanged node locks first and then builds a second wallet that is not
// connected. That gives two notifications.
TEST_F(OpenEngineTest, SetNodeWhileOpenLocksAndRebuildsEvenForTheSameEndpoint) {
  runToEnd(f.io, f.engine->setNode(f.engine->state().nodeSettings));
  EXPECT_FALSE(f.engine->isOpen());
  EXPECT_FALSE(f.engine->state().signingSecret);
  ASSERT_EQ(f.builtWallets.size(), 2u);
  EXPECT_TRUE(f.wallet().calls.empty()) << "the new wallet is only built";
  EXPECT_EQ(f.engine->state().conn, ConnectionState::Disconnected);
  EXPECT_EQ(emits, 2) << "lock, then the node change";
}

// Saving the settings dialog: the node is applied, and the wallet locked,
// only when the url or the network differs from the stored setting (nothing
// stored: the mainnet preset).
struct SaveSettingsCase {
  // Case label, also used as the parameter name.
  const char* what;
  NodeSettings next;
  // Whether next differs from the stored node, so saving must lock and rebuild.
  bool changes;
};

// Lets gtest print a case by its label in failure messages.
void PrintTo(const SaveSettingsCase& c, std::ostream* out) { *out << c.what; }

class SaveSettingsTest : public OpenEngineTest, public ::testing::WithParamInterface<SaveSettingsCase> {};

TEST_P(SaveSettingsTest, LocksAndReconnectsOnlyForAnotherNode) {
  const SaveSettingsCase& c = GetParam();
  const size_t walletsBefore = f.builtWallets.size();
  // The minutes 7.9 are stored as 7, and the node is stored whether or not it changed.
  SavedSettings saved = runToEnd(f.io, f.engine->saveSettings(c.next, 7.9));
  EXPECT_EQ(saved.autoLockMinutes, 7);
  EXPECT_EQ(saved.nodeChanged, c.changes);
  EXPECT_EQ(loadNodeSettings(*f.store), c.next);
  EXPECT_EQ(loadAutoLockMinutes(*f.store), 7);
  EXPECT_EQ(f.engine->isOpen(), !c.changes) << "locked";
  EXPECT_EQ(f.builtWallets.size(), walletsBefore + (c.changes ? 1 : 0)) << "rebuilt for the new node";
  EXPECT_EQ(f.engine->state().nodeSettings, c.next);
}

INSTANTIATE_TEST_SUITE_P(
    WhatChanges, SaveSettingsTest,
    ::testing::Values(SaveSettingsCase{"sameNode", defaultNode(), false},
                      SaveSettingsCase{"anotherUrl", {"wss://node.example:23110", defaultNode().networkId}, true},
                      SaveSettingsCase{"anotherNetwork", {defaultNode().url, "testnet-10"}, true}),
    [](const ::testing::TestParamInfo<SaveSettingsCase>& info) { return std::string(info.param.what); });

TEST_F(OpenEngineTest, SavingSettingsRefusesBeforeStoringAnything) {
  const NodeSettings remote{"wss://node.example:23110", "mainnet"};
  const struct {
    NodeSettings next;
    double minutes;
    const char* message;
  } cases[] = {
      {{"http://node.example:23110", "mainnet"}, 5, "The node url must start with ws:// or wss://."},
      {{"wss://:23110", "mainnet"}, 5, "The node url must start with ws:// or wss://."},
      {{"ws://node.example:23110", "mainnet"}, 5, "Remote nodes require a secure connection."},
      {{"ws://127.0.0.1@node.example:23110", "mainnet"}, 5, "Remote nodes require a secure connection."},
      {{"wss://node.example:23110", ""}, 5, "Choose a network."},
      {remote, std::nan(""), "Auto-lock minutes must be a number."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next.url + "|" + c.next.networkId);
    try {
      runToEnd(f.io, f.engine->saveSettings(c.next, c.minutes));
      ADD_FAILURE() << "not refused";
    } catch (const EngineError& refused) {
      EXPECT_STREQ(refused.what(), c.message);
      EXPECT_EQ(refused.kind(), ErrorKind::InvalidInput);
    }
    EXPECT_FALSE(f.store->get(kNodeSettingsKey));
    EXPECT_FALSE(f.store->get(kAutoLockMinutesKey));
    EXPECT_TRUE(f.engine->isOpen());
  }

  // With every write failing, saving throws an Error, and the node is neither applied nor rebuilt.
  f.store->setWriteFailureHook([](std::string_view) { return true; });
  EXPECT_THROW(runToEnd(f.io, f.engine->saveSettings(remote, 5)), Error);
  EXPECT_TRUE(f.engine->isOpen()) << "a node that could not be stored is not applied";
  EXPECT_EQ(f.builtWallets.size(), 1u);
}

TEST(WalletEngineNode, SavingSettingsAcceptsPlainWebSocketOnlyOnThisMachine) {
  for (const char* url : {"ws://127.0.0.1:23610", "ws://LOCALHOST:23610", "WSS://node.example:23110"}) {
    EXPECT_EQ(nodeSettingsProblem({url, "devnet"}), std::nullopt) << url;
  }
}

// Each exists() call asks the same wallet about "main". It answers false until the fake reports
// the file.
TEST(WalletEngineRegistry, ExistsAsksTheSdkWalletForMain) {
  EngineFixture f;
  f.initEngine();
  EXPECT_FALSE(runToEnd(f.io, f.engine->exists()));
  ASSERT_EQ(f.builtWallets.size(), 1u) << "ensureWallet built the wallet for the node settings";
  EXPECT_EQ(f.wallet().options.url, defaultNode().url);
  f.wallet().fileExists = true;
  EXPECT_TRUE(runToEnd(f.io, f.engine->exists()));
  EXPECT_THAT(f.wallet().calls, ElementsAre("exists:main", "exists:main"));
}

}  // namespace
}  // namespace tavro::engine
