// Whole wallets on a live tavro-devnet: creating and opening, locking,
// switching, changing the node, the connection test, diagnostics, and nodes
// that drop the connection or answer garbage.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/node_devnet_support.h"

namespace tavro::engine {
namespace {

using ::testing::HasSubstr;
using testing::NodeDevnet;

// Unit for the amounts in these tests. fund(address, n, x) adds n outputs of x, so 3 outputs of 2
// * kTvo make 6 * kTvo.
constexpr sdk::Tavi kTvo = 100'000'000;
constexpr char kPassword[] = "devnet wallet password";

// A wallet counts as ready only when both conditions hold, so the tests wait on this rather than
// on conn alone.
bool connectedAndSynced(const EngineState& s) { return s.conn == ConnectionState::Connected && s.synced; }
// Sums mature and pending, so the checks pass whether or not the funded outputs have matured yet.
sdk::Tavi balanceTotal(const EngineState& s) { return s.balance.mature + s.balance.pending; }

class WalletDevnetTest : public ::testing::Test {
 protected:
  // Creates the file with one wallet and waits for it to connect.
  void createWallet() {
    d.run(d.engine().finishCreate(kPassword, d.engine().create(), "Main"));
    ASSERT_TRUE(d.pump([&] { return connectedAndSynced(d.state()) && d.state().gotBalanceEvent; }));
  }
  // Dereferences without a check, so call it only after a wallet is open and has a receive
  // address.
  const std::string& receiveAddress() { return *d.state().receiveAddress; }

  // A fixture member, so gtest builds a separate one for each test.
  NodeDevnet d;
};

TEST_F(WalletDevnetTest, CreateOpenConnectsSyncsAndTheBalanceComesFromEvents) {
  // Creates the wallet directly instead of through createWallet, so it can also wait for the
  // node's DAA score and UTXO index.
  d.run(d.engine().finishCreate(kPassword, d.engine().create(), "Main"));
  ASSERT_TRUE(d.engine().isOpen());
  ASSERT_TRUE(d.pump([&] { return connectedAndSynced(d.state()) && d.state().nodeDaa && d.state().hasUtxoIndex; }));
  EXPECT_EQ(d.state().hasUtxoIndex, true);

  const std::string address = receiveAddress();
  // Three outputs of 2 * kTvo, which gives the 6 * kTvo the next wait expects.
  d.fund(address, 3, 2 * kTvo);
  ASSERT_TRUE(d.pump([&] { return d.state().gotBalanceEvent && balanceTotal(d.state()) == 6 * kTvo; }));
  EXPECT_FALSE(d.state().scanning) << "a balance event ends the scan";

  // Locking clears the connection, the sync flag and the balance, so the reopened wallet must earn
  // them again.
  d.run(d.engine().lock());
  EXPECT_FALSE(d.engine().isOpen());
  EXPECT_EQ(d.state().conn, ConnectionState::Disconnected);
  EXPECT_FALSE(d.state().synced);
  EXPECT_EQ(balanceTotal(d.state()), 0u);

  // Reopening keeps the same receive address and reads the same coins back from the node.
  d.openAndSettle(kPassword);
  EXPECT_EQ(d.state().receiveAddress, address);
  EXPECT_TRUE(d.pump([&] { return balanceTotal(d.state()) == 6 * kTvo; }));
}

TEST_F(WalletDevnetTest, SwitchingAmongThreeWalletsReadsEachOnesCoinsAndTotals) {
  createWallet();
  const std::string first = *d.state().accountId;
  // Each added wallet returns its id, and the newest one becomes active.
  const std::string second = d.run(d.engine().addWallet(kPassword, d.engine().create(), "Second"));
  const std::string third = d.run(d.engine().addWallet(kPassword, d.engine().create(), "Third"));
  ASSERT_EQ(d.engine().walletCount(), 3u);
  ASSERT_FALSE(second.empty());
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(d.state().accountId, third) << "an added wallet becomes the active one";

  sdk::Tavi coins = 1;
  // Funds the wallets in list order with 1, 2 and 3 outputs of kTvo, so their totals are 1, 2 and
  // 3 coins.
  for (const WalletSummary& wallet : d.state().wallets) d.fund(*wallet.receiveAddress, coins++, kTvo);

  bool sawSwitching = false;
  // The listener records whether any emitted state flagged the switch to second while that switch
  // was under way.
  auto unsubscribe = d.engine().subscribe([&] { sawSwitching |= d.state().switchingWallet == second; });
  d.run(d.engine().selectWallet(second));
  EXPECT_EQ(d.state().accountId, second);
  // second holds two outputs of kTvo, and the wait also needs the switch flag to be cleared.
  EXPECT_TRUE(d.pump([&] { return !d.state().switchingWallet && balanceTotal(d.state()) == 2 * kTvo; }));
  unsubscribe();
  EXPECT_TRUE(sawSwitching) << "switchingWallet marks the switch while the coins are read";

  d.run(d.engine().selectWallet(first));
  EXPECT_TRUE(d.pump([&] { return !d.state().switchingWallet && balanceTotal(d.state()) == kTvo; }));

  // Fills balanceTavi for every wallet in the list, not only the active one.
  d.run(d.engine().refreshWalletTotals());
  std::vector<std::optional<Tavi>> totals;
  for (const WalletSummary& wallet : d.state().wallets) totals.push_back(wallet.balanceTavi);
  EXPECT_EQ(totals, (std::vector<std::optional<Tavi>>{kTvo, 2 * kTvo, 3 * kTvo}));
  // 1 + 2 + 3 coins across the three wallets.
  EXPECT_EQ(d.engine().totalBalanceTavi(), 6 * kTvo);
}

TEST_F(WalletDevnetTest, SetNodeWhileOpenLocksAndStopsThePoll) {
  createWallet();
  NodeSettings other{"ws://127.0.0.1:1", "devnet"};
  d.run(d.engine().setNode(other));
  EXPECT_FALSE(d.engine().isOpen());
  EXPECT_EQ(d.state().conn, ConnectionState::Disconnected);
  // walletEndpoint is the url and the network joined by a bar.
  EXPECT_EQ(d.state().walletEndpoint, "ws://127.0.0.1:1|devnet");

  // Longer than a poll interval: a poll still running would fill these again.
  d.pump([] { return false; }, std::chrono::seconds(6));
  // These would be filled again by any poll that was still running.
  EXPECT_EQ(d.state().conn, ConnectionState::Disconnected);
  EXPECT_FALSE(d.state().nodeDaa);
  EXPECT_FALSE(d.state().hasUtxoIndex);
}

TEST_F(WalletDevnetTest, TestConnectionReportsTheNodeAndLeavesTheEngineAlone) {
  // Mines one block before the checks, which expect a DAA score above zero.
  d.post("/devnet/mine", {{"blocks", 1}});
  // Asking a devnet node for mainnet fails with a refusal that names both networks.
  ConnectionTestResult refused = d.run(d.engine().testConnection(d.devnet().rpcUrl(), "mainnet"));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error,
            "This node serves the devnet network, not mainnet. The wallet did not use it; choose a mainnet node in "
            "Node settings.");
  ConnectionTestResult result = d.run(d.engine().testConnection(d.devnet().rpcUrl(), "devnet"));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.networkId, "devnet");
  EXPECT_TRUE(result.utxoIndex);
  EXPECT_TRUE(result.synced);
  EXPECT_GT(result.daaScore, 0u);
  EXPECT_FALSE(result.version.empty());
  // The test connection is separate from the engine: with no wallet open, its state stays
  // disconnected.
  EXPECT_EQ(d.state().conn, ConnectionState::Disconnected);
  EXPECT_FALSE(d.state().nodeDaa);
}

TEST_F(WalletDevnetTest, DiagnoseFillsTheReportFromTheNode) {
  createWallet();
  // Two outputs of 3 * kTvo, so the report must show two entries and 6 * kTvo in total.
  d.fund(receiveAddress(), 2, 3 * kTvo);
  ASSERT_TRUE(d.pump([&] { return balanceTotal(d.state()) == 6 * kTvo; }));

  DiagnosticsReport report = d.run(d.engine().diagnose());
  EXPECT_TRUE(report.connected);
  EXPECT_TRUE(report.synced);
  EXPECT_EQ(report.hasUtxoIndex, true);
  EXPECT_TRUE(report.nodeDaa);
  EXPECT_TRUE(report.gotBalanceEvent);
  EXPECT_GT(report.eventCount, 0u);
  EXPECT_FALSE(report.lastEventTypes.empty());
  EXPECT_EQ(report.accountId, d.state().accountId);
  EXPECT_EQ(report.addressCount, d.state().accountAddresses.size());
  EXPECT_EQ(report.firstAddress, receiveAddress());
  ASSERT_EQ(report.entriesDump.size(), 2u);
  EXPECT_EQ(report.entriesDump[0].address, receiveAddress());
  // Amounts in the report are decimal strings of Tavi, not numbers.
  EXPECT_EQ(report.entriesDump[0].amount, std::to_string(3 * kTvo));
  EXPECT_FALSE(report.entriesDumpError);
  EXPECT_EQ(report.totalTavi, std::to_string(6 * kTvo));
  EXPECT_EQ(report.perAddress.size(), report.addressCount);
  EXPECT_EQ(report.nodeUtxoCount, 2u);
  // accountUtxoCount holds either a count or an error text, and here it must hold the count 2.
  EXPECT_EQ(report.accountUtxoCount, (std::variant<uint64_t, std::string>{uint64_t{2}}));
  EXPECT_FALSE(report.rpcError);
}

TEST_F(WalletDevnetTest, DroppedConnectionTurnsDisconnectedAndAPollTickReconnects) {
  createWallet();
  std::optional<bool> syncedWhenDropped;
  // Records synced at the first Disconnected state seen, to prove that sync falls together with
  // the connection.
  auto unsubscribe = d.engine().subscribe([&] {
    if (d.state().conn == ConnectionState::Disconnected && !syncedWhenDropped) syncedWhenDropped = d.state().synced;
  });
  // The devnet drops connections for one second, after which a poll tick can reconnect.
  d.post("/devnet/fault", {{"mode", "drop"}, {"durationMs", 1000}});
  ASSERT_TRUE(d.pump([&] { return syncedWhenDropped.has_value(); }));
  unsubscribe();
  EXPECT_EQ(syncedWhenDropped, false);

  ASSERT_TRUE(d.pump([&] { return connectedAndSynced(d.state()); }, std::chrono::seconds(20)));
  // A rising DAA score after reconnecting shows that the poll restarted as well, not just the
  // connection.
  const DaaScore before = d.state().nodeDaa.value_or(0);
  EXPECT_TRUE(d.pump([&] { return d.state().nodeDaa.value_or(0) > before; }, std::chrono::seconds(12)))
      << "the poll goes on after the reconnection";
}

TEST_F(WalletDevnetTest, GarbageAnswersLeaveTheStateTruthfulAndTheEngineResponsive) {
  createWallet();
  // Garbage answers last 60 seconds unless cleared, which happens further down.
  d.post("/devnet/fault", {{"mode", "malformed"}, {"durationMs", 60000}});
  ConnectionTestResult garbage = d.run(d.engine().testConnection(d.devnet().rpcUrl(), "devnet"));
  EXPECT_FALSE(garbage.ok);
  EXPECT_FALSE(garbage.error.empty());

  // The wallet's own connection meets the garbage at its next request.
  ASSERT_TRUE(d.pump([&] { return d.state().conn == ConnectionState::Disconnected; }, std::chrono::seconds(12)));
  EXPECT_FALSE(d.state().synced);
  // exists still completes while the node connection is broken.
  EXPECT_TRUE(d.run(d.engine().exists())) << "other operations still run";

  d.post("/devnet/fault", {{"mode", "clear"}});
  // Once the fault is cleared, the wallet reconnects and syncs again without outside help.
  EXPECT_TRUE(d.pump([&] { return connectedAndSynced(d.state()); }, std::chrono::seconds(20)));
}

TEST_F(WalletDevnetTest, SlowAnswersStillArriveAndLockCompletes) {
  createWallet();
  // Every answer arrives two seconds late for the next 30 seconds.
  d.post("/devnet/fault", {{"mode", "delay"}, {"delayMs", 2000}, {"durationMs", 30000}});
  ConnectionTestResult slow = d.run(d.engine().testConnection(d.devnet().rpcUrl(), "devnet"));
  EXPECT_TRUE(slow.ok) << slow.error;
  // The slow test connection leaves the already connected wallet as it was.
  EXPECT_EQ(d.state().conn, ConnectionState::Connected);

  // Lock must finish even though the node's answers are delayed.
  d.run(d.engine().lock());
  EXPECT_FALSE(d.engine().isOpen());
  EXPECT_EQ(d.state().conn, ConnectionState::Disconnected);
}

TEST_F(WalletDevnetTest, NodeThatStopsAnsweringCannotHoldUpANodeChange) {
  createWallet();
  // The node stops answering, and setNode must still lock and move to the new endpoint without
  // waiting on it.
  d.post("/devnet/fault", {{"mode", "stall"}, {"durationMs", 120000}});
  NodeSettings other{"ws://127.0.0.1:1", "devnet"};
  d.run(d.engine().setNode(other));
  EXPECT_FALSE(d.engine().isOpen());
  EXPECT_EQ(d.state().conn, ConnectionState::Disconnected);
  EXPECT_EQ(d.state().walletEndpoint, "ws://127.0.0.1:1|devnet");
}

// Every move among receive addresses and wallets ends with the balance
// equal to the coins the engine counts for the active address.
TEST_F(WalletDevnetTest, TheBalanceFollowsEveryAddressChoice) {
  createWallet();
  const std::string first = *d.state().accountId;
  const std::string address1 = receiveAddress();
  d.fund(address1, 1, 1000 * kTvo);
  std::string address2;
  std::string second;
  // Each move runs its action, and then the balance must reach the expected amount and keep it. A
  // newly made receive address becomes active with no coins, so its expected value is 0, while
  // picking an earlier address brings back that address's coins.
  struct Move {
    const char* name;
    std::function<void()> run;
    sdk::Tavi expected;
  } moves[] = {
      {"address 1 funded", [] {}, 1000 * kTvo},
      {"make address 2", [&] { address2 = d.run(d.engine().newReceiveAddress()); }, 0},
      {"fund address 2", [&] { d.fund(address2, 1, 5 * kTvo); }, 5 * kTvo},
      {"make address 3", [&] { d.run(d.engine().newReceiveAddress()); }, 0},
      {"pick address 1 again", [&] { d.engine().selectReceiveAddress(address1); }, 1000 * kTvo},
      {"pick address 2", [&] { d.engine().selectReceiveAddress(address2); }, 5 * kTvo},
      {"add a second wallet", [&] { second = d.run(d.engine().addWallet(kPassword, d.engine().create(), "B")); }, 0},
      {"switch back", [&] { d.run(d.engine().selectWallet(first)); }, 5 * kTvo},
      {"pick address 1 once more", [&] { d.engine().selectReceiveAddress(address1); }, 1000 * kTvo},
      {"switch away and back", [&] {
         // Leaving and returning must restore address 1, the one picked before leaving.
         d.run(d.engine().selectWallet(second));
         d.run(d.engine().selectWallet(first));
       }, 1000 * kTvo},
  };
  for (const Move& move : moves) {
    move.run();
    EXPECT_TRUE(d.pump([&] { return !d.state().switchingWallet && balanceTotal(d.state()) == move.expected; }))
        << move.name << ": the balance shows " << balanceTotal(d.state());
    // utxoStats gives the engine's own count for the active address, and it must agree with the
    // shown balance.
    EXPECT_EQ(d.run(d.engine().utxoStats()).totalTavi, move.expected) << move.name;
    // It stays so: no later event or read puts another figure there.
    d.pump([] { return false; }, std::chrono::seconds(1));
    // Checked again after a quiet second, so a late event cannot have replaced the figure.
    EXPECT_EQ(balanceTotal(d.state()), move.expected) << move.name;
  }
}

// A node that announces another network than the wallet's is not used.
TEST(WalletOnAnotherNetwork, IsRefusedAtConnectAndShownSoInDiagnostics) {
  // The devnet starts by announcing another network, so the devnet wallet must refuse it.
  NodeDevnet d({"--announce-network", "testnet-10"});
  const std::string refusal =
      "This node serves the testnet-10 network, not devnet. The wallet did not use it; choose a devnet node in "
      "Node settings.";
  d.run(d.engine().finishCreate(kPassword, d.engine().create(), "Main"));
  ASSERT_TRUE(d.pump([&] { return d.state().nodeRefusal.has_value(); }));
  EXPECT_EQ(d.state().nodeRefusal, refusal);
  // Coins are still sent on the devnet, but the wallet must not show them.
  d.fund(*d.state().receiveAddress, 1, 3 * kTvo);
  // Longer than a poll interval: the node is not dialled again meanwhile.
  d.pump([] { return false; }, std::chrono::seconds(6));
  EXPECT_EQ(d.state().conn, ConnectionState::Disconnected);
  EXPECT_FALSE(d.state().synced);
  EXPECT_FALSE(d.state().gotBalanceEvent);
  EXPECT_EQ(balanceTotal(d.state()), 0u) << "the other network's coins are not shown";

  // Diagnostics and a fresh test connection both repeat the same refusal text.
  DiagnosticsReport report = d.run(d.engine().diagnose());
  EXPECT_FALSE(report.connected);
  EXPECT_EQ(report.nodeRefusal, refusal);
  ConnectionTestResult tested = d.run(d.engine().testConnection(d.devnet().rpcUrl(), "devnet"));
  EXPECT_FALSE(tested.ok);
  EXPECT_EQ(tested.error, refusal);
}

}  // namespace
}  // namespace tavro::engine
