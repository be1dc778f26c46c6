// Support for the coin, balance and activity tests: a node on a loopback
// port whose answers the test sets, SDK wallets whose node client talks to
// it, and an engine wired to both with a scripted explorer.
#pragma once

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_test_support.h"
#include "engine/services/http_client.h"
#include "engine/wallet_engine.h"
#include "sdk/rpc/rpc_client.h"
#include "sdk/rpc/rpc_server.h"

namespace tavro::engine::testing {

class ScriptedNode {
 public:
  explicit ScriptedNode(boost::asio::io_context& io);
  std::string url() const;

  std::vector<sdk::UtxoEntry> utxos;          // every getUtxosByAddresses answer
  std::map<std::string, Tavi> balances;       // an entry per known address
  std::optional<DaaScore> virtualDaa;         // none: getServerInfo fails
  std::string balanceRejection;               // set: getBalancesByAddresses fails with it
  std::shared_ptr<Gate> holdBalances;         // set: balance answers wait for it

  std::vector<std::vector<std::string>> utxoRequests;
  std::vector<std::vector<std::string>> balanceRequests;
  int serverInfoRequests = 0;

 private:
  boost::asio::awaitable<std::optional<sdk::Bytes>> handle(sdk::rpc::RpcRequest request);
  sdk::rpc::RpcServer server_;
};

// A scripted SDK wallet whose node client is real.
class NodeWallet : public FakeWallet {
 public:
  NodeWallet(boost::asio::any_io_executor executor, sdk::WalletOptions options);
  sdk::RpcClient client;
  sdk::RpcClient& rpc() override { return client; }
};

// One coin of `address` with a recognisable id byte.
sdk::UtxoEntry coinOf(const std::string& address, uint8_t id, Tavi amount, DaaScore blockDaa, bool coinbase = false);

class CoinsFixture {
 public:
  // Against the scripted node and explorer.
  CoinsFixture();
  // Against a real node and web origin (the devnet's), with the real HTTP
  // client.
  CoinsFixture(std::string nodeUrl, std::string webOrigin);
  ~CoinsFixture();

  boost::asio::io_context io;
  TempDir dir;
  std::unique_ptr<KeyValueStore> store;
  ScriptedNode node{io};
  // Answers the engine's explorer GETs; records the URLs asked for.
  std::function<boost::asio::awaitable<HttpResponse>(std::string url)> explorer;
  std::vector<std::string> explorerUrls;
  std::unique_ptr<WalletEngine> engine;
  std::vector<NodeWallet*> wallets;

  static constexpr char kAddress[] = "tavrodev:qqcoinsfixtureaddressone";
  static constexpr char kOtherAddress[] = "tavrodev:qqcoinsfixtureaddresstwo";

  // init(), an SDK wallet connected to the node, and an open account whose
  // receive address is `address`.
  void openAccount(const std::string& address = kAddress);
  NodeWallet& wallet() { return *wallets.back(); }

  // Runs `work` on the loop until it ends (a hang fails the test after
  // `limit`) and returns its result.
  template <typename T>
  T run(boost::asio::awaitable<T> work, std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    boost::asio::co_spawn(io, std::move(work), [&](std::exception_ptr e, T value) {
      error = e;
      if (!e) result.emplace(std::move(value));
      done = true;
    });
    runUntil([&] { return done; }, limit);
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
  void run(boost::asio::awaitable<void> work, std::chrono::seconds limit = std::chrono::seconds(30));
  // The message `work` fails with, "" when it succeeds.
  template <typename T>
  std::string failure(boost::asio::awaitable<T> work) {
    try {
      run(std::move(work));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  // Runs the loop for `span` of real time.
  void settle(std::chrono::milliseconds span);

 private:
  CoinsFixture(std::optional<std::string> nodeUrl, std::string webOrigin, bool realExplorer);
  std::string nodeUrl_;
  void runUntil(const std::function<bool()>& done, std::chrono::seconds limit);
};

}  // namespace tavro::engine::testing
