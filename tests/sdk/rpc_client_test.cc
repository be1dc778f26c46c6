// RpcClient against an in-process node on a loopback port: every call, many
// calls at once, connection failures, a node that drops or misbehaves, and
// notifications.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/error.hpp>

#include "rpc_test_node.h"
#include "sdk/rpc/rpc_client.h"
#include "sdk/rpc/transport.h"

namespace tavro::sdk {
namespace {

namespace asio = boost::asio;
using ::testing::HasSubstr;
using testing::errorOf;
using testing::filledHash;
using testing::runOn;
using testing::sampleBlock;
using testing::sampleTransaction;
using testing::settle;
using testing::TestNode;

class RpcClientTest : public ::testing::Test {
 protected:
  // Any test that leaves options.url empty talks to the in-process node. The network id is always
  // forced to devnet. The connect and disconnect counters are registered before connect() so the
  // first connect is counted.
  std::unique_ptr<RpcClient> connectedClient(RpcClientOptions options = {}) {
    if (options.url.empty()) options.url = node.url();
    options.networkId = "devnet";
    auto client = std::make_unique<RpcClient>(io.get_executor(), options);
    client->onConnect([this] { ++connects; });
    client->onDisconnect([this](const std::string& reason) { disconnectReasons.push_back(reason); });
    // The second strategy field is a timeout in milliseconds, as the "within 300 ms" message in
    // ConnectionFailures shows.
    runOn(io, client->connect({ConnectStrategy::Fallback, 5000}));
    return client;
  }

  // One io_context drives both the node and every client. Because node is declared after io, it is
  // destroyed first, while its executor still exists.
  asio::io_context io;
  TestNode node{io};
  int connects = 0;
  std::vector<std::string> disconnectReasons;
};

TEST_F(RpcClientTest, EveryCallRoundTrips) {
  auto client = connectedClient();
  settle(io);
  EXPECT_TRUE(client->isConnected());
  EXPECT_EQ(connects, 1);

  // The expected values are the test node's fixed server info. Comparing the whole struct catches
  // any field that gets misdecoded.
  EXPECT_EQ(runOn(io, client->getServerInfo()), (GetServerInfoResponse{true, 123'456, true, "0.9.1", "devnet"}));

  auto utxos = runOn(io, client->getUtxosByAddresses({"tavrodev:one", "tavrodev:two"}));
  ASSERT_EQ(utxos.entries.size(), 2u);
  EXPECT_EQ(utxos.entries[1].address, "tavrodev:two");
  EXPECT_TRUE(utxos.entries[1].isCoinbase);
  EXPECT_EQ(utxos.entries[1].outpoint, (Outpoint{filledHash(1), 1}));

  auto balances = runOn(io, client->getBalancesByAddresses({"ab", "abcd"}));
  // The node answers each balance as the address length times 1000: "ab" gives 2000 and "abcd"
  // gives 4000. askBalance relies on the same rule.
  EXPECT_EQ(balances.entries, (std::vector<BalanceEntry>{{"ab", 2000}, {"abcd", 4000}}));

  auto dag = runOn(io, client->getBlockDagInfo());
  EXPECT_EQ(dag.sink, filledHash(0x10));
  EXPECT_EQ(dag.virtualDaaScore, 77u);

  auto page = runOn(io, client->getBlocks({filledHash(0x40), true, true}));
  EXPECT_EQ(page.blockHashes, (std::vector<Hash32>{filledHash(0x41), filledHash(0x42)}));
  ASSERT_EQ(page.blocks.size(), 2u);
  EXPECT_EQ(page.blocks[1], sampleBlock(0x42));
  // With no low hash and both include flags false, only hashes come back and the block list stays
  // empty.
  auto hashesOnly = runOn(io, client->getBlocks({std::nullopt, false, false}));
  EXPECT_EQ(hashesOnly.blockHashes.size(), 2u);
  EXPECT_TRUE(hashesOnly.blocks.empty());

  auto block = runOn(io, client->getBlock({filledHash(0x33), true}));
  EXPECT_EQ(block.block.verboseData.selectedParentHash, filledHash(0x32));
  // An all-zero hash is one the node does not know, so the node's error text is passed through.
  EXPECT_EQ(errorOf(io, client->getBlock({Hash32{}, true})), "block not found");

  Transaction tx = sampleTransaction(9, kAiRequestSubnetworkId);
  auto submitted = runOn(io, client->submitTransaction({tx, false}));
  EXPECT_EQ(submitted.transactionId, transactionId(tx));

  auto fees = runOn(io, client->getFeeEstimate());
  EXPECT_EQ(fees.priorityBucket.feerate, 3.5);
  EXPECT_EQ(fees.normalBuckets.size(), 2u);

  runOn(io, client->subscribeUtxosChanged({"a", "b", "c"}));
  runOn(io, client->unsubscribeUtxosChanged({"b"}));
  runOn(io, client->subscribeVirtualDaaScoreChanged());
  // Removing "b" from {"a", "b", "c"} must leave the node holding {"a", "c"} in order.
  EXPECT_EQ(node.subscribedAddresses, (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(node.daaSubscribed);
  runOn(io, client->unsubscribeVirtualDaaScoreChanged());
  EXPECT_FALSE(node.daaSubscribed);
}

// Asks for one address's balance and records whether the answer was its own.
asio::awaitable<void> askBalance(RpcClient& client, std::string address, std::vector<std::string>& answered,
                                 std::vector<std::string>& mismatches, size_t& finished) {
  // The address is taken by value, so it stays alive across the co_await while the coroutine is
  // suspended. The three reference arguments must outlive the spawned coroutine, which the test
  // guarantees by waiting for finished.
  std::vector<std::string> addresses{address};
  auto answer = co_await client.getBalancesByAddresses(std::move(addresses));
  if (answer.entries.size() != 1 || answer.entries[0].address != address ||
      answer.entries[0].balance != address.size() * 1'000)
    mismatches.push_back(address);
  // answered records completion order, which the test uses to check that answers arrive out of
  // order.
  answered.push_back(address);
  ++finished;
}

TEST_F(RpcClientTest, ConcurrentCallsAnsweredOutOfOrderReachTheirCallers) {
  constexpr size_t kCalls = 10;
  // The node holds the first kCalls balance requests and then answers them newest first.
  node.answerBalancesInReverseAfter(kCalls);
  auto client = connectedClient();
  std::vector<std::string> answered;
  std::vector<std::string> mismatches;
  size_t finished = 0;
  for (size_t i = 0; i < kCalls; ++i) {
    // Call i asks for an address of i + 1 characters, from "x" up to ten x's, so each answer's
    // balance identifies its request.
    asio::co_spawn(io, askBalance(*client, std::string(i + 1, 'x'), answered, mismatches, finished), asio::detached);
  }
  // Status polling goes on meanwhile on the same connection.
  EXPECT_TRUE(runOn(io, client->getServerInfo()).isSynced);
  runOn(io, [&]() -> asio::awaitable<void> {
    asio::steady_timer t(io);
    // The loop polls every 5 ms so the io_context keeps running the detached coroutines until all
    // ten have finished.
    while (finished < kCalls) {
      t.expires_after(std::chrono::milliseconds(5));
      co_await t.async_wait(asio::use_awaitable);
    }
  }());
  EXPECT_TRUE(mismatches.empty());
  ASSERT_EQ(answered.size(), kCalls);
  // The ten-character request was sent last but answered first. The reply still reached its own
  // caller, as the empty mismatches list confirms.
  EXPECT_EQ(answered.front(), std::string(kCalls, 'x'));  // the last request was answered first
  EXPECT_EQ(answered.back(), "x");
}

TEST_F(RpcClientTest, SubmitRejectionCarriesTheNodeTextVerbatim) {
  const std::string reason =
      "transaction 1f2e rejected: coinbase input 0 is not mature (DAA score 1200 < 2000) \xe2\x9c\x97";
  // The reason includes bytes outside ASCII and a "<" character. The client must return it byte
  // for byte and keep the connection open.
  node.rejectSubmissionsWith(reason);
  auto client = connectedClient();
  EXPECT_EQ(errorOf(io, client->submitTransaction({sampleTransaction(1), false})), reason);
  EXPECT_TRUE(client->isConnected());
}

TEST_F(RpcClientTest, CallsWhileDisconnectedFailAtOnce) {
  RpcClient client(io.get_executor(), {node.url(), Encoding::Borsh, "devnet"});
  EXPECT_FALSE(client.isConnected());
  // The client was never connected, so calls fail immediately without any network traffic.
  EXPECT_EQ(errorOf(io, client.getServerInfo()), "Not connected to the node.");
  EXPECT_EQ(errorOf(io, client.submitTransaction({sampleTransaction(1), false})), "Not connected to the node.");
}

TEST_F(RpcClientTest, ConnectionFailures) {
  // A port nobody listens on refuses at once.
  uint16_t closedPort;
  {
    // Binding to port 0 gets a free loopback port. The acceptor closes at the end of this block,
    // so nothing is listening on that port.
    asio::ip::tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
    closedPort = probe.local_endpoint().port();
  }
  std::string refusedUrl = "ws://127.0.0.1:" + std::to_string(closedPort);
  RpcClient refused(io.get_executor(), {refusedUrl, Encoding::Borsh, "devnet"});
  EXPECT_THAT(errorOf(io, refused.connect({ConnectStrategy::Fallback, 8000})),
              AllOf(HasSubstr("Could not connect to the node at " + refusedUrl + ": "), HasSubstr("refused")));
  EXPECT_FALSE(refused.isConnected());

  // A port that accepts TCP but never answers the WebSocket handshake.
  asio::ip::tcp::acceptor mute(io, {asio::ip::address_v4::loopback(), 0});
  std::string muteUrl = "ws://127.0.0.1:" + std::to_string(mute.local_endpoint().port());
  RpcClient stalled(io.get_executor(), {muteUrl, Encoding::Borsh, "devnet"});
  EXPECT_EQ(errorOf(io, stalled.connect({ConnectStrategy::Fallback, 300})),
            "Could not connect to the node at " + muteUrl + " within 300 ms.");
  EXPECT_FALSE(stalled.isConnected());

  // Only ws URLs are accepted, and the check happens at construction.
  EXPECT_THROW(RpcClient(io.get_executor(), {"http://127.0.0.1:1", Encoding::Borsh, "devnet"}), Error);
}

TEST_F(RpcClientTest, NodeDroppingMidCallFailsPendingCallsAndNotifies) {
  // Silent leaves getBlockDagInfo waiting forever. Only a connection loss can end that call.
  node.setFault(RpcMethod::GetBlockDagInfo, TestNode::Fault::Silent);
  node.setFault(RpcMethod::GetUtxosByAddresses, TestNode::Fault::DropConnection);
  auto client = connectedClient();
  std::string silentError;
  // The waiting call is spawned first. It is already pending when the drop triggered by
  // getUtxosByAddresses closes the connection.
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    try {
      co_await client->getBlockDagInfo();
    } catch (const ConnectionLost& e) {
      silentError = e.what();
    }
  }, asio::detached);
  EXPECT_THAT(errorOf(io, client->getUtxosByAddresses({"a"})), HasSubstr("Node connection closed"));
  settle(io);
  // Told apart by type: the client may be connected again when it is caught.
  EXPECT_THAT(silentError, HasSubstr("Node connection closed"));
  EXPECT_FALSE(client->isConnected());
  // Two calls fail, but the disconnect listener runs only once.
  ASSERT_EQ(disconnectReasons.size(), 1u);
  EXPECT_EQ(errorOf(io, client->getServerInfo()), "Not connected to the node.");

  // The same client connects again afterwards.
  node.setFault(RpcMethod::GetUtxosByAddresses, TestNode::Fault::None);
  // Calling connect() with no arguments reuses the same client object after the loss.
  runOn(io, client->connect());
  EXPECT_EQ(runOn(io, client->getUtxosByAddresses({"a"})).entries.size(), 1u);
}

TEST_F(RpcClientTest, MisbehavingNodeNeverCrashesTheClient) {
  struct Case {
    const char* name;
    RpcMethod method;
    TestNode::Fault fault;
    // Only part of the message is compared, because the oversized-answer text begins with details
    // not listed here.
    std::string error;       // part of the failed call's message
    // A truncated answer can still be matched to its call by id, so only that call fails. A
    // garbage frame or an oversized answer closes the whole connection.
    bool keepsConnection;
  };
  std::vector<Case> cases = {
      {"truncated answer", RpcMethod::GetServerInfo, TestNode::Fault::TruncatedAnswer,
       "Malformed answer from the node to getServerInfo: malformed RPC data: truncated", true},
      {"unattributable frame", RpcMethod::GetFeeEstimate, TestNode::Fault::GarbageFrame,
       "Node connection closed (malformed frame from the node).", false},
      {"oversized answer", RpcMethod::GetBalancesByAddresses, TestNode::Fault::OversizedAnswer,
       "exceeded 2048 bytes", false},
  };
  // The oversized answer is 4096 bytes, which is above the client's 2048-byte limit set below.
  node.oversizeBytes = 4096;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    node.setFault(c.method, c.fault);
    RpcClientOptions options;
    options.maxMessageBytes = 2048;
    // Each case gets a fresh client, because earlier cases may have closed their connection.
    auto client = connectedClient(options);
    std::string error;
    switch (c.method) {
      case RpcMethod::GetServerInfo: error = errorOf(io, client->getServerInfo()); break;
      case RpcMethod::GetFeeEstimate: error = errorOf(io, client->getFeeEstimate()); break;
      default: error = errorOf(io, client->getBalancesByAddresses({"a"})); break;
    }
    EXPECT_THAT(error, HasSubstr(c.error));
    settle(io);
    EXPECT_EQ(client->isConnected(), c.keepsConnection);
    if (c.keepsConnection) {
      // After a failure that keeps the connection, other calls must still work on it.
      EXPECT_EQ(runOn(io, client->getBlockDagInfo()).virtualDaaScore, 77u);
    }
    // The fault is cleared so the next case's connection is not affected by it.
    node.setFault(c.method, TestNode::Fault::None);
  }
}

TEST_F(RpcClientTest, NotificationsReachTheirListeners) {
  auto client = connectedClient();
  std::vector<UtxosChangedNotification> utxoChanges;
  std::vector<DaaScore> scores;
  client->onUtxosChanged([&](const UtxosChangedNotification& n) { utxoChanges.push_back(n); });
  client->onVirtualDaaScoreChanged([&](const VirtualDaaScoreChangedNotification& n) {
    scores.push_back(n.virtualDaaScore);
  });
  runOn(io, client->subscribeUtxosChanged({"tavrodev:a"}));
  // The notification carries one added entry and one removed outpoint. After decoding, it must
  // compare equal to this value.
  UtxosChangedNotification change{{testing::sampleEntry(3)}, {{filledHash(4), 2}}};
  node.notifyAll(encodeNotificationFrame(change));
  node.notifyAll(encodeNotificationFrame(VirtualDaaScoreChangedNotification{1001}));
  node.notifyAll(encodeNotificationFrame(VirtualDaaScoreChangedNotification{1002}));
  // A kind this client does not know is skipped, not fatal.
  node.notifyAll(Bytes{2, 99, 1, 2, 3});
  // settle lets the io_context deliver every queued frame before the listeners' results are
  // checked.
  settle(io);
  ASSERT_EQ(utxoChanges.size(), 1u);
  EXPECT_EQ(utxoChanges[0], change);
  // Both score updates arrive, in the order they were sent.
  EXPECT_EQ(scores, (std::vector<DaaScore>{1001, 1002}));
  EXPECT_TRUE(client->isConnected());

  // A notification that does not decode drops the connection.
  node.notifyAll(Bytes{2, 2, 1});
  settle(io);
  EXPECT_FALSE(client->isConnected());
}

TEST_F(RpcClientTest, DisconnectAndDestructionFailPendingCalls) {
  node.setFault(RpcMethod::GetBlockDagInfo, TestNode::Fault::Silent);
  auto client = connectedClient();
  std::vector<std::string> errors;
  // Each pending call records the error message its waiting coroutine catches.
  auto pendingCall = [&](RpcClient& c) {
    asio::co_spawn(io, [&errors, &c]() -> asio::awaitable<void> {
      try {
        co_await c.getBlockDagInfo();
      } catch (const Error& e) {
        errors.push_back(e.what());
      }
    }, asio::detached);
  };
  pendingCall(*client);
  // The io_context runs until the request is sent and waiting, so the disconnect below finds a
  // pending call.
  settle(io);
  client->disconnect();
  client->disconnect();  // twice is harmless
  settle(io);
  EXPECT_EQ(errors, (std::vector<std::string>{"Node connection closed (disconnected)."}));
  // A second disconnect adds no reason and fails no call.
  EXPECT_EQ(disconnectReasons, (std::vector<std::string>{"disconnected"}));

  runOn(io, client->connect());
  pendingCall(*client);
  settle(io);
  // Destroying the client fails the waiting call with the same message. The disconnect listener
  // does not run, so disconnectReasons keeps its single entry.
  client.reset();  // the waiting call must fail cleanly, no listener runs
  settle(io);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "Node connection closed (disconnected).");
  EXPECT_EQ(disconnectReasons.size(), 1u);
}

TEST_F(RpcClientTest, AWriteTheNodeNeverReadsDropsTheConnection) {
  // A node that completes the handshake, then stops reading.
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
  // stuckNode holds the server-side transport so the connection stays open while nothing reads
  // from it.
  std::shared_ptr<rpc::Transport> stuckNode;
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    auto socket = co_await acceptor.async_accept(asio::use_awaitable);
    stuckNode = co_await rpc::acceptTransport(std::move(socket), nullptr, {}, std::chrono::seconds(5));
  }, asio::detached);
  RpcClientOptions options{"ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()), Encoding::Borsh,
                           "devnet"};
  // With a 300 ms write timeout, a write that cannot complete ends the connection instead of
  // waiting forever.
  options.writeTimeout = std::chrono::milliseconds(300);
  auto client = connectedClient(options);
  // Far more than the socket buffers hold.
  std::vector<std::string> addresses(400'000, std::string(70, 'q'));
  EXPECT_THAT(errorOf(io, client->getUtxosByAddresses(std::move(addresses))), HasSubstr("Node connection closed"));
  settle(io);
  EXPECT_FALSE(client->isConnected());
  EXPECT_EQ(disconnectReasons.size(), 1u);
}

TEST_F(RpcClientTest, NodeRefusesMalformedRequestsAndUnknownMethods) {
  // This test uses a raw transport instead of RpcClient, so it can send frames the client would
  // never produce.
  auto transport = runOn(io, rpc::connectTransport(io.get_executor(), rpc::parseWebSocketUrl(node.url()), {},
                                                   std::chrono::seconds(5)));
  boost::beast::flat_buffer buffer;
  // Sends one frame and reads one reply. write and read return an error_code, which is false on
  // success.
  auto exchange = [&](Bytes frame) {
    runOn(io, [&]() -> asio::awaitable<void> {
      EXPECT_FALSE(co_await transport->write(frame));
      EXPECT_FALSE(co_await transport->read(buffer));
    }());
    return Bytes(static_cast<const uint8_t*>(buffer.data().data()),
                 static_cast<const uint8_t*>(buffer.data().data()) + buffer.size());
  };
  // Request kind 0, id 5 as eight little-endian bytes, then method code 200, which the node does
  // not know.
  Bytes unknown = exchange(Bytes{0, 5, 0, 0, 0, 0, 0, 0, 0, 200});
  EXPECT_EQ(unknown, encodeErrorFrame(5, "unknown method 200"));

  // A known method, getBlock, with a two-byte body that is too short for a getBlock request, so
  // the node returns error status 1 for id 6.
  Bytes badBody = exchange(Bytes{0, 6, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(RpcMethod::GetBlock), 1, 2});
  RpcFrame frame = decodeFrameHeader(badBody);
  EXPECT_EQ(frame.id, 6u);
  EXPECT_EQ(frame.code, 1);
  EXPECT_THAT(decodeErrorText(frame.body), HasSubstr("malformed getBlock request"));

  // A frame that is no request ends the connection with a close frame.
  boost::system::error_code ec = runOn(io, [&]() -> asio::awaitable<boost::system::error_code> {
    // The first byte is not a valid frame kind, so the node closes the connection and the next
    // read reports a closed WebSocket.
    Bytes notARequest{7, 7, 7};
    co_await transport->write(notARequest);
    co_return co_await transport->read(buffer);
  }());
  EXPECT_EQ(ec, boost::beast::websocket::error::closed);
}

}  // namespace
}  // namespace tavro::sdk
