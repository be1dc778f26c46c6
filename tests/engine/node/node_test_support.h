// Helpers for the node tests: an SDK wallet whose activation, connection and
// start the test scripts (and may hold on a gate), with a real but never
// connected node client behind rpc().
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <optional>

#include "engine/engine_test_support.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine::testing {

class ScriptedWallet : public FakeWallet {
 public:
  ScriptedWallet(boost::asio::any_io_executor executor, sdk::WalletOptions options)
      : FakeWallet(options), client_(executor, sdk::RpcClientOptions{.url = options.url, .networkId = options.networkId}) {}

  std::optional<std::string> activateFailure;
  std::optional<std::string> connectFailure;
  std::optional<std::string> startFailure;
  Gate* connectGate = nullptr;  // set: connect waits until the test opens it

  boost::asio::awaitable<void> accountsActivate(std::vector<std::string> ids) override {
    calls.push_back("activate:" + ids.at(0));
    if (activateFailure) throw Error(*activateFailure);
    co_return;
  }
  boost::asio::awaitable<void> connect(bool blockAsyncConnect) override {
    calls.push_back(blockAsyncConnect ? "connect" : "connect-async");
    if (connectGate) co_await connectGate->wait();
    if (connectFailure) throw Error(*connectFailure);
  }
  boost::asio::awaitable<void> start() override {
    calls.push_back("start");
    if (startFailure) throw Error(*startFailure);
    co_return;
  }
  sdk::RpcClient& rpc() override {
    calls.push_back("rpc");
    return client_;
  }

 private:
  sdk::RpcClient client_;
};

// An engine whose SDK wallets are ScriptedWallets, started up, with the
// wallet for the devnet preset built.
class NodeEngineTest : public ::testing::Test {
 protected:
  NodeEngineTest()
      : f(EngineDependencies{.walletFactory = [this](boost::asio::any_io_executor executor, sdk::WalletOptions options) {
          auto built = std::make_unique<ScriptedWallet>(executor, std::move(options));
          wallets.push_back(built.get());
          return built;
        }}) {
    f.initEngine();
    runToEnd(f.io, f.engine->setNode({"ws://127.0.0.1:1", "devnet"}));
    f.engine->subscribe([this] { ++emits; });
  }

  ScriptedWallet& wallet() { return *wallets.back(); }
  bool contains(const std::string& call) const {
    const auto& calls = wallets.back()->calls;
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  // Runs the io_context until `operation` has finished and every handler
  // that is ready then has run; timers armed on the way stay pending.
  template <typename T>
  T runUntilDone(boost::asio::awaitable<T> operation) {
    std::future<T> result = boost::asio::co_spawn(f.io, std::move(operation), boost::asio::use_future);
    f.io.restart();
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) f.io.run_one();
    f.io.poll();
    return result.get();
  }

  std::vector<ScriptedWallet*> wallets;
  EngineFixture f;
  int emits = 0;
};

// A loopback port on which nothing listens.
inline uint16_t closedPort() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
  return acceptor.local_endpoint().port();
}

}  // namespace tavro::engine::testing
