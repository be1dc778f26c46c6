// Connecting an opened wallet, and the connection test, with scripted SDK
// wallets and closed ports (the devnet tests cover live nodes).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/engine_test_peer.h"
#include "engine/node/node_test_support.h"

namespace tavro::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing::closedPort;
using testing::Gate;
using testing::NodeEngineTest;
using testing::runToEnd;

TEST_F(NodeEngineTest, ConnectActivateScanConnectsStartsAndPolls) {
  // An activation error left from before is seeded here so the checks below show that a successful
  // activation clears it.
  EngineTestPeer::state(*f.engine).activateError = "from an earlier open";
  runUntilDone(EngineTestPeer::connectActivateScan(*f.engine, "acc-1"));

  const EngineState& s = f.engine->state();
  EXPECT_EQ(s.conn, ConnectionState::Connected);
  EXPECT_TRUE(s.scanning);
  EXPECT_FALSE(s.activateError);
  // Only the first five calls are compared because the list may hold more than five by the time
  // runUntilDone returns; the first "rpc" is the network question asked before start, the second
  // is the first poll tick.
  ASSERT_GE(wallet().calls.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(wallet().calls.begin(), wallet().calls.begin() + 5),
              ElementsAre("activate:acc-1", "connect", "rpc", "start", "rpc"))
      << "the node's network is asked before tracking starts; the first poll tick asks at once";
  EXPECT_EQ(emits, 2) << "connected, then scanning";
}

TEST_F(NodeEngineTest, ActivationFailureIsRecordedAndTheConnectionGoesOn) {
  // The failure is thrown by the scripted activate, yet the engine only records its text in the
  // state and still connects and starts tracking.
  wallet().activateFailure = "Unknown account acc-1.";
  runUntilDone(EngineTestPeer::connectActivateScan(*f.engine, "acc-1"));

  EXPECT_EQ(f.engine->state().activateError, "Unknown account acc-1.");
  EXPECT_EQ(f.engine->state().conn, ConnectionState::Connected);
  EXPECT_TRUE(contains("start"));
}

TEST_F(NodeEngineTest, RefusedConnectionLeavesDisconnectedWithoutPolling) {
  wallet().connectFailure = "Could not connect to the node at ws://127.0.0.1:1: Connection refused";
  // Connecting and scanning are seeded so the test shows that a refused connect resets both,
  // leaving Disconnected and not scanning.
  EngineTestPeer::state(*f.engine).conn = ConnectionState::Connecting;  // as open leaves it
  EngineTestPeer::state(*f.engine).scanning = true;
  runUntilDone(EngineTestPeer::connectActivateScan(*f.engine, "acc-1"));

  EXPECT_EQ(f.engine->state().conn, ConnectionState::Disconnected);
  EXPECT_FALSE(f.engine->state().scanning);
  EXPECT_THAT(wallet().calls, ElementsAre("activate:acc-1", "connect")) << "no start, no poll tick";
}

TEST_F(NodeEngineTest, FailedStartAfterConnectingStaysConnectedButNotScanning) {
  wallet().startFailure = "tracking failed";
  runUntilDone(EngineTestPeer::connectActivateScan(*f.engine, "acc-1"));

  EXPECT_EQ(f.engine->state().conn, ConnectionState::Connected);
  EXPECT_FALSE(f.engine->state().scanning);
  // The search for "rpc" starts after "start" because an "rpc" call before start, the network
  // question, is expected even when start fails.
  const auto start = std::find(wallet().calls.begin(), wallet().calls.end(), "start");
  ASSERT_NE(start, wallet().calls.end());
  EXPECT_EQ(std::find(start, wallet().calls.end(), "rpc"), wallet().calls.end()) << "no poll after a failed start";
}

TEST_F(NodeEngineTest, LockWhileConnectingAbandonsTheConnection) {
  Gate gate(f.io);
  // With the gate set, the scripted connect parks until the test opens it, so lock() can run while
  // a connection is still in flight.
  wallet().connectGate = &gate;
  EngineTestPeer::state(*f.engine).accountId = "acc-1";
  // The connect is spawned rather than run to the end so the test can step the io_context by hand
  // around the held connect.
  auto connecting = boost::asio::co_spawn(f.io, EngineTestPeer::connectActivateScan(*f.engine, "acc-1"), boost::asio::use_future);
  // restart is needed because earlier runs left the io_context stopped; poll runs only ready
  // handlers, so the coroutine goes as far as the gate and parks there.
  f.io.restart();
  f.io.poll();
  ASSERT_TRUE(contains("connect"));

  runUntilDone(f.engine->lock());
  // Opening the gate lets connect resume after the lock, and get() rethrows anything the coroutine
  // threw.
  gate.open();
  f.io.restart();
  f.io.poll();
  connecting.get();

  EXPECT_EQ(f.engine->state().conn, ConnectionState::Disconnected);
  EXPECT_FALSE(f.engine->state().scanning);
  EXPECT_FALSE(contains("start")) << "a locked engine starts nothing";
}

TEST_F(NodeEngineTest, ConnectActivateScanWithoutAWalletDoesNothing) {
  // With no SDK wallet in the state, the call returns without touching the connection state or
  // notifying subscribers.
  EngineTestPeer::state(*f.engine).wallet.reset();
  runUntilDone(EngineTestPeer::connectActivateScan(*f.engine, "acc-1"));
  EXPECT_EQ(f.engine->state().conn, ConnectionState::Disconnected);
  EXPECT_EQ(emits, 0);
}

TEST_F(NodeEngineTest, TestConnectionFailuresCarryTheirMessage) {
  // closedPort gives a loopback port with nothing listening, so the connect is refused; only the
  // message prefix is checked because the rest is the system's text.
  const std::string closed = "ws://127.0.0.1:" + std::to_string(closedPort());
  ConnectionTestResult refused = runToEnd(f.io, f.engine->testConnection(closed, "devnet"));
  EXPECT_FALSE(refused.ok);
  EXPECT_THAT(refused.error, StartsWith("Could not connect to the node at " + closed + ": "));

  // For an http URL only the presence of some error text is checked, not its wording.
  ConnectionTestResult badUrl = runToEnd(f.io, f.engine->testConnection("http://example.org", "mainnet"));
  EXPECT_FALSE(badUrl.ok);
  EXPECT_FALSE(badUrl.error.empty());

  // testConnection reports through its result only: the engine stays Disconnected and no
  // subscriber is called.
  EXPECT_EQ(f.engine->state().conn, ConnectionState::Disconnected) << "the engine's state is left alone";
  EXPECT_EQ(emits, 0);
}

TEST(NodeConnectionTest, FailsOnlyBeforeStartUp) {
  // A bare EngineFixture never calls initEngine, so the SDK is not started and testConnection
  // throws Error carrying kSdkNotInitialized.
  testing::EngineFixture f;
  EXPECT_THROW(
      {
        try {
          runToEnd(f.io, f.engine->testConnection("ws://127.0.0.1:23610", "devnet"));
        } catch (const Error& error) {
          EXPECT_STREQ(error.what(), kSdkNotInitialized.text);
          // The message is checked inside the catch and the error rethrown, so EXPECT_THROW still
          // sees its type.
          throw;
        }
      },
      Error);
}

TEST_F(NodeEngineTest, DiagnoseWithoutAddressesReportsTheStateOnly) {
  // The state is filled in by hand; with no account addresses, diagnose only copies these fields
  // into the report and asks nothing of the node.
  EngineState& s = EngineTestPeer::state(*f.engine);
  s.conn = ConnectionState::Connected;
  s.synced = true;
  s.nodeDaa = 4321;
  s.eventCount = 3;
  s.lastEventTypes = {"connect", "server-status", "balance"};
  s.activateError = "activation failed";
  DiagnosticsReport report = runToEnd(f.io, f.engine->diagnose());

  EXPECT_TRUE(report.connected);
  EXPECT_TRUE(report.synced);
  // The DAA score is reported as decimal text, 4321 giving "4321".
  EXPECT_EQ(report.nodeDaa, "4321");
  EXPECT_EQ(report.eventCount, 3u);
  EXPECT_THAT(report.lastEventTypes, ElementsAre("connect", "server-status", "balance"));
  EXPECT_EQ(report.activateError, "activation failed");
  EXPECT_EQ(report.addressCount, 0u);
  EXPECT_EQ(std::get<std::string>(report.accountUtxoCount), "n/a");
  EXPECT_FALSE(report.rpcError);
  EXPECT_FALSE(contains("rpc")) << "nothing asked of the node";
}

TEST_F(NodeEngineTest, DiagnoseAbsorbsFailingNodeCalls) {
  EngineState& s = EngineTestPeer::state(*f.engine);
  // An account and two addresses are set on a wallet that never connected, so every node read
  // fails; diagnose stores each failure's text in the report rather than throwing.
  s.accountId = "acc-1";
  s.accountAddresses = {"tavrodev:qa", "tavrodev:qb"};
  DiagnosticsReport report = runToEnd(f.io, f.engine->diagnose());

  EXPECT_EQ(report.accountId, "acc-1");
  EXPECT_EQ(report.addressCount, 2u);
  EXPECT_EQ(report.firstAddress, "tavrodev:qa");
  EXPECT_EQ(report.entriesDumpError, "Not connected to the node.");
  EXPECT_EQ(report.rpcError, "Not connected to the node.") << "the balance read failed";
  // After the balance read fails the coin count is not attempted and stays "n/a", and the total
  // stays "0".
  EXPECT_EQ(std::get<std::string>(report.accountUtxoCount), "n/a") << "skipped after the balance failure";
  EXPECT_EQ(report.totalTavi, "0");
}

}  // namespace
}  // namespace tavro::engine
