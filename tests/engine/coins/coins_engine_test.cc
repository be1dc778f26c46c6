// Coins, balances and totals of the engine against a scripted node.
#include <gtest/gtest.h>

#include "engine/coins/coins_test_support.h"
#include "engine/coins/maturity.h"
#include "engine/engine_test_peer.h"
#include "sdk/hex.h"

namespace tavro::engine::testing {
namespace {

using Fixture = CoinsFixture;
constexpr const char* kAddress = CoinsFixture::kAddress;

// Reads each coin's id from the first byte of its transaction id; coinOf fills the whole id with
// its id byte.
std::vector<int> idsOf(const std::vector<CoinRecord>& coins) {
  std::vector<int> ids;
  for (const CoinRecord& coin : coins) ids.push_back(coin.outpoint.transactionId[0]);
  return ids;
}

// Without an open wallet, entry and outpoint reads refuse, but utxoStats returns zero.
TEST(CoinsEngine, ReadsRefuseWithoutWalletOrAddress) {
  Fixture f;
  f.run(f.engine->init());
  EXPECT_EQ(f.failure(f.engine->fetchEntries()), "Wallet is locked.");
  EXPECT_EQ(f.failure(f.engine->fetchOutpointKeys()), "Wallet is locked.");
  UtxoStats none = f.run(f.engine->utxoStats());
  EXPECT_EQ(none.count, 0u);

  f.openAccount();
  EngineTestPeer::state(*f.engine).receiveAddress.reset();
  EngineTestPeer::state(*f.engine).accountAddresses.clear();
  EXPECT_EQ(f.failure(f.engine->fetchEntries(true)), "No active address to scan for UTXOs.");
  EXPECT_TRUE(f.run(f.engine->fetchOutpointKeys()).empty());
  EXPECT_EQ(f.run(f.engine->utxoStats()).count, 0u);
  // With a wallet but no address, none of the three reads reaches the node.
  EXPECT_TRUE(f.node.utxoRequests.empty());
}

TEST(CoinsEngine, FetchEntriesJudgesMaturityAtTheNodesCurrentDaa) {
  Fixture f;
  f.openAccount();
  // The stored score is ignored. Each fetchEntries first asks the node for its virtual DAA and
  // stores it, hence one server-info request per read.
  EngineTestPeer::state(*f.engine).nodeDaa = 900;  // the last poll's score, long behind
  f.node.virtualDaa = 1015;
  f.node.utxos = {coinOf(kAddress, 1, 50, 1000), coinOf(kAddress, 2, 90, 15, true), coinOf(kAddress, 3, 70, 16, true),
                  coinOf(kAddress, 4, 50, 990)};

  // strict: 1 is 15 DAA old, 3 a mining reward of age 999
  EXPECT_EQ(idsOf(f.run(f.engine->fetchEntries(true))), (std::vector<int>{2, 4}));
  EXPECT_EQ(f.engine->state().nodeDaa, DaaScore{1015});
  EXPECT_EQ(f.node.serverInfoRequests, 1);
  // Every read asks again: a block later coins 1 and 3 are old enough; 1
  // stays ahead of the equal coin 4, as the node listed them.
  f.node.virtualDaa = 1016;
  EXPECT_EQ(idsOf(f.run(f.engine->fetchEntries(true))), (std::vector<int>{2, 3, 1, 4}));
  // The lenient read keeps the same four coins and order, since no coin comes from a future block.
  EXPECT_EQ(idsOf(f.run(f.engine->fetchEntries())), (std::vector<int>{2, 3, 1, 4}));
  EXPECT_EQ(f.node.serverInfoRequests, 3);
  ASSERT_EQ(f.node.utxoRequests.size(), 3u);
  EXPECT_EQ(f.node.utxoRequests[0], (std::vector<std::string>{kAddress}));
}

TEST(CoinsEngine, UnknownDaaFailsStrictReadsAndKeepsEveryCoinOtherwise) {
  Fixture f;
  f.openAccount();
  f.node.utxos = {coinOf(kAddress, 1, 5, 5000, true), coinOf(kAddress, 2, 9, 5000)};
  // With no score, a strict read refuses outright.
  EXPECT_EQ(f.failure(f.engine->fetchEntries(true)),
            "Could not read the node's DAA score, so UTXO maturity cannot be checked. Wait for the node to respond "
            "and try again.");
  // A lenient read keeps the mining reward too and sorts by amount, 9 before 5, and it stores no
  // score.
  EXPECT_EQ(idsOf(f.run(f.engine->fetchEntries(false))), (std::vector<int>{2, 1}));
  EXPECT_FALSE(f.engine->state().nodeDaa.has_value());
}

TEST(CoinsEngine, OutpointKeysAndStatsCoverImmatureCoins) {
  Fixture f;
  f.openAccount();
  EngineTestPeer::state(*f.engine).nodeDaa = 10;
  // Coin 0xab is a mining reward of age 0 at DAA 10, yet it counts in both keys and stats.
  f.node.utxos = {coinOf(kAddress, 0xab, 7, 10, true), coinOf(kAddress, 2, 5, 10)};
  std::set<std::string> keys = f.run(f.engine->fetchOutpointKeys());
  // A key is the hex transaction id, a colon and the decimal index; coinOf also uses the id as the
  // index, so 0xab gives 171.
  EXPECT_EQ(keys, (std::set<std::string>{sdk::toHex(sdk::Bytes(32, 0xab)) + ":171", sdk::toHex(sdk::Bytes(32, 2)) + ":2"}));
  UtxoStats stats = f.run(f.engine->utxoStats());
  EXPECT_EQ(stats.count, 2u);
  EXPECT_EQ(stats.totalTavi, 12u);
}

TEST(CoinsEngine, EscalatedMaturityOutlivesLockAndAppliesToReads) {
  Fixture f;
  f.openAccount();
  // Each recognised rejection doubles its maturity: 16 to 32 for transfers, 1000 to 2000 for
  // mining rewards. The raised values stay in engine state through lock.
  EXPECT_TRUE(f.engine->escalateMaturity("input not yet mature"));
  EXPECT_TRUE(f.engine->escalateMaturity("COINBASE immature"));
  f.run(f.engine->lock());
  EXPECT_EQ(f.engine->state().userTxMaturity, 32u);
  EXPECT_EQ(f.engine->state().coinbaseMaturity, 2000u);
  EXPECT_TRUE(WalletEngine::isMaturityRejection("sequence lock"));

  f.openAccount();
  EngineTestPeer::state(*f.engine).nodeDaa = 3000;
  f.node.utxos = {coinOf(kAddress, 1, 5, 1001, true), coinOf(kAddress, 2, 5, 2968), coinOf(kAddress, 3, 5, 2969)};
  // At DAA 3000, coin 1 is a mining reward of age 1999, short of 2000. Coin 3 has age 31, short of
  // the raised 32. Only coin 2, age 32, passes.
  EXPECT_EQ(idsOf(f.run(f.engine->fetchEntries(true))), (std::vector<int>{2}));
}

TEST(CoinsBalance, FallbackFillsMatureUntilABalanceEventArrives) {
  Fixture f;
  f.openAccount();
  // Starts with pending 77 and scanning set. The fallback replaces only the mature part with the
  // node's 400 and clears scanning.
  EngineTestPeer::state(*f.engine).balance = Balance{1, 77};
  EngineTestPeer::state(*f.engine).scanning = true;
  f.node.balances = {{kAddress, 400}};
  f.run(f.engine->refreshBalanceFromUtxos());
  EXPECT_EQ(f.engine->state().balance.mature, 400u);
  EXPECT_EQ(f.engine->state().balance.pending, 77u);
  EXPECT_FALSE(f.engine->state().scanning);
  EXPECT_EQ(f.node.balanceRequests.back(), (std::vector<std::string>{kAddress}));

  // Once a balance event has arrived, the fallback no longer asks the node, so event data wins
  // over the 999 set next.
  f.wallet().fire("balance", {{"balance", {{"mature", 5}, {"pending", 6}}}});
  f.node.balances[kAddress] = 999;
  f.run(f.engine->refreshBalanceFromUtxos());
  EXPECT_EQ(f.engine->state().balance.mature, 5u);
  EXPECT_EQ(f.node.balanceRequests.size(), 1u);  // did not even ask
}

TEST(CoinsBalance, AnswersThatTurnedStaleWhileWaitingAreDropped) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> meanwhile;
  };
  const Case cases[] = {
      {"balance event", [](Fixture& f) { f.wallet().fire("balance", {{"balance", {{"mature", 5}}}}); }},
      {"lock", [](Fixture& f) { f.run(f.engine->lock()); }},
      {"other receive address", [](Fixture& f) { EngineTestPeer::state(*f.engine).receiveAddress = Fixture::kOtherAddress; }},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.openAccount();
    f.node.balances = {{kAddress, 400}};
    // The gate parks the node's balance reply. Each case changes state while the first read waits,
    // and the 400 must never reach the balance afterwards.
    f.node.holdBalances = std::make_shared<Gate>(f.io);
    bool done = false;
    // Spawned rather than run, so the test keeps control while the read waits at the gate.
    boost::asio::co_spawn(f.io, f.engine->refreshBalanceFromUtxos(), [&](std::exception_ptr) { done = true; });
    f.settle(std::chrono::milliseconds(100));
    ASSERT_EQ(f.node.balanceRequests.size(), 1u) << c.name;
    c.meanwhile(f);
    f.node.holdBalances->open();
    f.run(f.engine->refreshBalanceFromUtxos());  // a second read, also dropped or harmless
    for (int i = 0; i < 40 && !done; ++i) f.settle(std::chrono::milliseconds(50));
    EXPECT_TRUE(done) << c.name;
    EXPECT_NE(f.engine->state().balance.mature, 400u) << c.name;
  }
}

TEST(CoinsBalance, FailedReadLeavesTheBalance) {
  Fixture f;
  f.openAccount();
  EngineTestPeer::state(*f.engine).balance = Balance{12, 3};
  f.node.balanceRejection = "index not ready";
  // A rejected read keeps the old mature value, 12, rather than zeroing it.
  f.run(f.engine->refreshBalanceFromUtxos());
  EXPECT_EQ(f.engine->state().balance.mature, 12u);
}

TEST(CoinsBalance, ScheduledFallbackReadsOnceAfterTheLastArming) {
  Fixture f;
  f.openAccount();
  f.node.balances = {{kAddress, 400}};
  f.engine->scheduleBalanceFallback();
  f.settle(std::chrono::milliseconds(2000));
  f.engine->scheduleBalanceFallback();  // re-arming cancels the first timer
  // After the second arming: no read by 3 s, one read by 4.5 s. The delay counts from the last
  // call, and the cancelled first timer, 5 s old by then, has read nothing.
  f.settle(std::chrono::milliseconds(3000));
  EXPECT_TRUE(f.node.balanceRequests.empty());
  f.settle(std::chrono::milliseconds(1500));
  EXPECT_EQ(f.node.balanceRequests.size(), 1u);
  EXPECT_EQ(f.engine->state().balance.mature, 400u);
}

TEST(CoinsTotals, OneCallSumsEachWalletsAddresses) {
  Fixture f;
  f.openAccount();
  EngineState& s = EngineTestPeer::state(*f.engine);
  // The active account has two addresses, the second wallet one stored address, and the third
  // none, so its total is set to 0.
  s.accountAddresses = {kAddress, "tavrodev:qqextra"};
  s.wallets.push_back(WalletSummary{"account-2", std::nullopt, "Second", std::string("tavrodev:qqsecond"), false, 5});
  s.wallets.push_back(WalletSummary{"account-3", std::nullopt, "Third", std::nullopt, false, 9});
  f.node.balances = {{kAddress, 100}, {"tavrodev:qqextra", 20}, {"tavrodev:qqsecond", 3}};

  f.run(f.engine->refreshWalletTotals());
  ASSERT_EQ(f.node.balanceRequests.size(), 1u);
  // One balance request covers every address, active account first; the active wallet's total is
  // 100 + 20 = 120.
  EXPECT_EQ(f.node.balanceRequests[0], (std::vector<std::string>{kAddress, "tavrodev:qqextra", "tavrodev:qqsecond"}));
  EXPECT_EQ(s.wallets[0].balanceTavi, Tavi{120});
  EXPECT_EQ(s.wallets[1].balanceTavi, Tavi{3});
  EXPECT_EQ(s.wallets[2].balanceTavi, Tavi{0});

  // The active wallet counts by its live balance unless a switch runs.
  s.balance = Balance{1000, 0};
  // 1000 + 3 + 0: the active wallet's stored 120 gives way to its live mature balance.
  EXPECT_EQ(f.engine->totalBalanceTavi(), 1003u);
  s.switchingWallet = "account-2";
  // During a switch the stored totals count: 120 + 3 + 0 = 123.
  EXPECT_EQ(f.engine->totalBalanceTavi(), 123u);

  f.node.balanceRejection = "busy";
  f.node.balances[kAddress] = 0;
  f.run(f.engine->refreshWalletTotals());
  // A rejected refresh leaves the stored totals as they were.
  EXPECT_EQ(s.wallets[0].balanceTavi, Tavi{120});

  s.conn = ConnectionState::Disconnected;
  f.run(f.engine->refreshWalletTotals());
  // While disconnected, the refresh sends no request, so the count stays at two.
  EXPECT_EQ(f.node.balanceRequests.size(), 2u);
}

}  // namespace
}  // namespace tavro::engine::testing
