// The wallet's node connection and events against a loopback node: connect,
// disconnect, server status, and balances of mature and pending coins.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "sdk/rpc/rpc_client.h"
#include "sdk/rpc/rpc_server.h"
#include "utxo_fixture.h"
#include "wallet_fixture.h"

namespace tavro::sdk::testing {
namespace {

using ::testing::ElementsAre;

// A node with a settable coin set and DAA score that records subscriptions
// and pushes change notifications.
class CoinNode {
 public:
  // The handler captures this, so every request reads the node's current coins, daa and
  // subscription fields at the time it arrives rather than values copied at construction.
  explicit CoinNode(asio::io_context& io)
      : server_(io.get_executor(), {}, [this](auto session, auto request) { return handle(session, request); }) {
    server_.start();
  }
  // Builds the WebSocket address on the loopback host from the port the running server reports.
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(server_.port()); }

  // Public so a test can set the coin set and score before the wallet asks; GetUtxosByAddresses
  // answers from coins, filtered by address, and GetServerInfo reports daa.
  std::vector<UtxoEntry> coins;
  DaaScore daa = 5000;
  // Holds every address named in a subscribe request minus those later unsubscribed; being a set,
  // repeated subscriptions to one address count once.
  std::set<std::string> subscribed;
  bool daaSubscribed = false;

  // Updates daa before sending so a later GetServerInfo agrees with the pushed score.
  void pushDaa(DaaScore score) {
    daa = score;
    send(encodeNotificationFrame(VirtualDaaScoreChangedNotification{score}));
  }
  // The frame goes to every open session whatever it subscribed to, so the receiving wallet has to
  // drop coins on addresses it does not follow.
  void pushChange(std::vector<UtxoEntry> added, std::vector<Outpoint> removed) {
    send(encodeNotificationFrame(UtxosChangedNotification{std::move(added), std::move(removed)}));
  }
  // Closes each session from the node's side, which gives the wallet a disconnect it did not ask
  // for.
  void dropConnections() {
    for (auto& s : server_.sessions()) s->close();
  }

 private:
  void send(const Bytes& frame) {
    for (auto& s : server_.sessions()) s->send(frame);
  }

  // Each case decodes the request as its named type through answer and returns the lambda's
  // encoded result; a method with no case throws an Error.
  asio::awaitable<std::optional<Bytes>> handle(std::shared_ptr<rpc::RpcSession>, rpc::RpcRequest request) {
    using namespace rpc;
    switch (request.method) {
      case RpcMethod::GetServerInfo:
        co_return co_await answer<GetServerInfoRequest>(request, [this](auto) -> asio::awaitable<GetServerInfoResponse> {
          co_return GetServerInfoResponse{true, daa, true, "test-node 1.0", "devnet"};
        });
      case RpcMethod::GetUtxosByAddresses:
        co_return co_await answer<GetUtxosByAddressesRequest>(request, [this](GetUtxosByAddressesRequest r) -> asio::awaitable<GetUtxosByAddressesResponse> {
          // A set of the requested addresses makes each coin one lookup; coins on any other
          // address are left out of the answer.
          std::set<std::string> wanted(r.addresses.begin(), r.addresses.end());
          GetUtxosByAddressesResponse out;
          for (const auto& c : coins) {
            if (wanted.contains(c.address)) out.entries.push_back(c);
          }
          co_return out;
        });
      case RpcMethod::GetFeeEstimate:
        co_return co_await answer<GetFeeEstimateRequest>(request, [](auto) -> asio::awaitable<GetFeeEstimateResponse> {
          // The priority bucket's feerate of 2.5 is what the connect test reads back as
          // priorityBucket.feerate.
          co_return GetFeeEstimateResponse{{2.5, 1}, {{1.0, 10}}, {{1.0, 60}}};
        });
      case RpcMethod::SubscribeUtxosChanged:
        co_return co_await answer<SubscribeUtxosChangedRequest>(request, [this](SubscribeUtxosChangedRequest r) -> asio::awaitable<SubscriptionResponse> {
          subscribed.insert(r.addresses.begin(), r.addresses.end());
          co_return SubscriptionResponse{};
        });
      case RpcMethod::UnsubscribeUtxosChanged:
        co_return co_await answer<UnsubscribeUtxosChangedRequest>(request, [this](UnsubscribeUtxosChangedRequest r) -> asio::awaitable<SubscriptionResponse> {
          // Erasing an address that was never subscribed does nothing.
          for (const auto& a : r.addresses) subscribed.erase(a);
          co_return SubscriptionResponse{};
        });
      case RpcMethod::SubscribeVirtualDaaScoreChanged:
        co_return co_await answer<SubscribeVirtualDaaScoreChangedRequest>(request, [this](auto) -> asio::awaitable<SubscriptionResponse> {
          daaSubscribed = true;
          co_return SubscriptionResponse{};
        });
      default:
        throw Error("not served by this node");
    }
  }

  rpc::RpcServer server_;
};

// Builds on WalletTest, whose io exists before node is built, because a base class is constructed
// before the derived class's members.
class WalletEventsTest : public WalletTest {
 protected:
  WalletEventsTest() : node(io) {}

  // The listener appends every event in arrival order, which types() and the balance helpers then
  // read.
  std::unique_ptr<Wallet> listeningWallet(std::string url) {
    auto wallet = makeWallet(std::move(url));
    wallet->addEventListener([this](const WalletEvent& e) { events.push_back(e); });
    return wallet;
  }
  std::vector<std::string> types() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.type);
    return out;
  }
  // The data of the most recent "balance" event, or null.
  nlohmann::json lastBalance() const {
    // Scans from the newest event backwards, so the latest balance wins; returns JSON null when
    // none has arrived.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->type == "balance") return it->data["balance"];
    }
    return nullptr;
  }
  size_t balanceCount() const {
    return std::count_if(events.begin(), events.end(), [](const WalletEvent& e) { return e.type == "balance"; });
  }

  CoinNode node;
  std::vector<WalletEvent> events;
};

TEST_F(WalletEventsTest, ConnectReportsTheServerAndDisconnectIsHeard) {
  auto wallet = listeningWallet(node.url());
  // A blocking connect emits connect, server-status and sync-state in that order, so events[1] is
  // the status, whose virtualDaaScore "5000" is the node's starting daa written as a string.
  run(wallet->connect(true));
  ASSERT_THAT(types(), ElementsAre("connect", "server-status", "sync-state"));
  EXPECT_EQ(events[1].data, (nlohmann::json{{"isSynced", true},
                                            {"virtualDaaScore", "5000"},
                                            {"networkId", "devnet"},
                                            {"serverVersion", "test-node 1.0"},
                                            {"hasUtxoIndex", true}}));
  EXPECT_EQ(events[2].data, (nlohmann::json{{"isSynced", true}}));
  EXPECT_TRUE(wallet->rpc().isConnected());
  EXPECT_EQ(run(wallet->feeRateEstimate())["priorityBucket"]["feerate"], 2.5);

  run(wallet->disconnect());
  // Running the io context lets the closed connection's disconnect event be delivered before it is
  // checked.
  settle(io);
  EXPECT_EQ(types().back(), "disconnect");

  // A node that goes away is heard too.
  run(wallet->connect(true));
  // Cleared after reconnecting so that only what the node's drop causes remains.
  events.clear();
  node.dropConnections();
  settle(io);
  EXPECT_THAT(types(), ElementsAre("disconnect"));
}

TEST_F(WalletEventsTest, UnreachableNodeFailsTheBlockingConnectAndReportsTheOther) {
  // Port 1 on the loopback host serves as an address no node answers on.
  auto wallet = listeningWallet("ws://127.0.0.1:1");
  // The blocking form reports the failure as a coroutine error; the non-blocking form returns and
  // later emits an "error" event whose data is a string.
  EXPECT_NE(failure(wallet->connect(true)), "");
  run(wallet->connect(false));
  // A longer window gives the background connection attempt time to fail.
  settle(io, std::chrono::milliseconds(500));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().type, "error");
  EXPECT_TRUE(events.back().data.is_string());
}

TEST_F(WalletEventsTest, BalanceSplitsMatureAndPendingCoinsAndFollowsTheNode) {
  auto wallet = listeningWallet(node.url());
  AccountDescriptor account = createWithAccount(*wallet);
  const std::string receive0 = account.receiveAddress;
  // Change index 3 lies within the range of change addresses the wallet follows. At daa 5000, coin
  // 2's coinbase is 500 old, so 500 is pending; coin 3's is 2000 old, so mature is 300 + 700 =
  // 1000; coin 4 is on an address outside the account.
  const std::string change3 = generatorAddress(kPhrase12, true, 3);
  node.daa = 5000;
  node.coins = {
      coinAt(receive0, 1, 300, 4900, false),   // ordinary: mature at once
      coinAt(receive0, 2, 500, 4500, true),    // coinbase aged 500: pending
      coinAt(change3, 3, 700, 3000, true),     // coinbase aged 2000, on a gap address: mature
      coinAt("tavrodev:qqother", 4, 9, 0, false),  // someone else's
  };

  // The engine's order: activate, connect, start.
  run(wallet->accountsActivate({account.accountId}));
  run(wallet->connect(true));
  // The balance is only computed once start() runs, even though activation and connection are
  // done.
  EXPECT_EQ(balanceCount(), 0u) << "no balance before start";
  run(wallet->start());
  EXPECT_EQ(lastBalance(), (nlohmann::json{{"mature", "1000"}, {"pending", "500"}}));
  EXPECT_TRUE(node.daaSubscribed);
  // Receive and change chains are each followed from index 0 through 20, 21 addresses apiece, 42
  // in all; index 20 is checked just below.
  EXPECT_EQ(node.subscribed.size(), 2u * (1 + 20));
  EXPECT_TRUE(node.subscribed.contains(receive0));
  EXPECT_TRUE(node.subscribed.contains(generatorAddress(kPhrase12, false, 20)));

  // Score changes that mature nothing stay quiet; the boundary is reported.
  size_t before = balanceCount();
  // Coin 2, a coinbase from DAA 4500, matures at 5500: 5499 crosses no boundary and emits nothing,
  // while 5500 moves its 500 to mature, giving 1500 and 0.
  node.pushDaa(5499);
  settle(io);
  EXPECT_EQ(balanceCount(), before);
  node.pushDaa(5500);
  settle(io);
  EXPECT_EQ(lastBalance(), (nlohmann::json{{"mature", "1500"}, {"pending", "0"}}));

  // Coins arriving and leaving.
  node.pushChange({coinAt(receive0, 5, 40, 5500, true)}, {coinAt(receive0, 1, 0, 0, false).outpoint});
  settle(io);
  EXPECT_EQ(lastBalance(), (nlohmann::json{{"mature", "1200"}, {"pending", "40"}}));

  // The node's coins for the account, as it reports them.
  EXPECT_EQ(run(wallet->accountsGetUtxos(account.accountId, {})).size(), 3u);

  // A new receive address widens what is followed.
  run(wallet->accountsCreateNewAddress(account.accountId, NewAddressKind::Receive));
  settle(io);
  EXPECT_TRUE(node.subscribed.contains(generatorAddress(kPhrase12, false, 21)));

  // Stopping ends tracking and closes the file.
  run(wallet->stop());
  settle(io);
  EXPECT_TRUE(node.subscribed.empty());
  before = balanceCount();
  node.pushChange({coinAt(receive0, 6, 1, 5500, false)}, {});
  // Score 9000 would mature the 40 coinbase from 5500 if it were still tracked, so an unchanged
  // count shows tracking has ended.
  node.pushDaa(9000);
  settle(io);
  EXPECT_EQ(balanceCount(), before);
  EXPECT_NE(failure(wallet->accountsEnumerate()), "");
}

TEST_F(WalletEventsTest, ActivatingAnotherAccountReplacesTheTrackedOne) {
  auto wallet = listeningWallet(node.url());
  AccountDescriptor first = createWithAccount(*wallet);
  std::string keyId = run(wallet->prvKeyDataCreate({kPassword, "mnemonic", kPhrase24, "Second"}));
  AccountDescriptor second = run(wallet->accountsCreate({kPassword, "bip32", "Second", keyId}));
  // Distinct amounts, 100 and 7, tell which account's balance is reported.
  node.coins = {coinAt(first.receiveAddress, 1, 100, 0, false), coinAt(second.receiveAddress, 2, 7, 0, false)};

  run(wallet->accountsActivate({first.accountId}));
  run(wallet->connect(true));
  run(wallet->start());
  EXPECT_EQ(lastBalance(), (nlohmann::json{{"mature", "100"}, {"pending", "0"}}));

  // Activating while started switches tracking at once: the balance becomes 7, the final event
  // names the second account, and the first account's address is unsubscribed.
  run(wallet->accountsActivate({second.accountId}));
  EXPECT_EQ(lastBalance(), (nlohmann::json{{"mature", "7"}, {"pending", "0"}}));
  EXPECT_EQ(events.back().data["id"], second.accountId);
  EXPECT_FALSE(node.subscribed.contains(first.receiveAddress));
  EXPECT_TRUE(node.subscribed.contains(second.receiveAddress));
  // An id matching no account is refused.
  EXPECT_NE(failure(wallet->accountsActivate({"ffffffffffffffff"})), "");
}

}  // namespace
}  // namespace tavro::sdk::testing
