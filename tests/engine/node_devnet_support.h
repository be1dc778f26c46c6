// An engine with real SDK wallets (cheap key derivation for the file) on a
// live tavro-devnet, before any wallet exists. The io_context runs on the
// test thread, only while the test waits for something.
#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devnet/devnet_process.h"
#include "engine/engine_test_support.h"
#include "engine/wallet_engine.h"

namespace tavro::engine::testing {

class NodeDevnet {
 public:
  // `devnetArgs` are added to the devnet's command line.
  explicit NodeDevnet(std::vector<std::string> devnetArgs = {});
  ~NodeDevnet();

  WalletEngine& engine() { return *engine_; }
  const EngineState& state() const { return engine_->state(); }
  devnet::testing::DevnetProcess& devnet() { return devnet_; }
  NodeSettings devnetNode() const { return {devnet_.rpcUrl(), "devnet"}; }

  // Runs the io_context until `operation` ends, then returns its result or
  // throws its failure.
  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    std::future<T> result = boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future);
    pump([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
         std::chrono::seconds(120));
    return result.get();
  }
  // Runs the io_context until `done()` holds; false when `limit` passed first.
  bool pump(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30));

  // POST to the devnet's controls; returns the answer's JSON.
  nlohmann::json post(const std::string& path, const nlohmann::json& body);
  void fund(const std::string& address, uint32_t count, sdk::Tavi amount);

  // Opens the file with `password` and waits until the node is connected,
  // synced and the balance came from an SDK balance event.
  void openAndSettle(const std::string& password);

 private:
  devnet::testing::DevnetProcess devnet_;
  boost::asio::io_context io_;
  TempDir dir_;
  std::unique_ptr<KeyValueStore> store_;
  std::unique_ptr<WalletEngine> engine_;
};

}  // namespace tavro::engine::testing
