// An engine with a real SDK wallet on a live tavro-devnet: a fresh wallet
// created from a known phrase, connected and synced, plus the devnet's admin
// calls (fund, mine, fault). The io_context runs on the test thread, only
// while the test waits for something.
#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devnet/devnet_process.h"
#include "engine/engine_runtime.h"
#include "engine/engine_test_peer.h"
#include "engine/engine_test_support.h"
#include "engine/wallet_engine.h"

namespace tavro::engine::testing {

inline constexpr sdk::Tavi kTvo = 100'000'000;

class DevnetWallet {
 public:
  // Starts a devnet with `devnetArgs` (fast blocks unless given) and opens a
  // new wallet of `phrase` on it.
  explicit DevnetWallet(std::vector<std::string> devnetArgs = {},
                        std::string phrase = "abandon abandon abandon abandon abandon abandon abandon abandon "
                                             "abandon abandon abandon about");
  ~DevnetWallet();

  WalletEngine& engine() { return *engine_; }
  EngineState& state() { return EngineTestPeer::state(*engine_); }
  const std::string& address() const { return address_; }
  devnet::testing::DevnetProcess& devnet() { return *devnet_; }

  // Runs the io_context until `operation` ends (at most `limit`), then
  // returns its result or throws its failure.
  template <typename T>
  T run(boost::asio::awaitable<T> operation, std::chrono::seconds limit = std::chrono::seconds(300)) {
    std::future<T> result = boost::asio::co_spawn(*io_, std::move(operation), boost::asio::use_future);
    pump([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, limit);
    return result.get();
  }
  // Runs the io_context until `done()` holds; false when `limit` passed first.
  bool pump(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60));

  // Called on the engine thread before each of the engine's waits; answers
  // how long to wait instead (default: as asked).
  std::function<std::chrono::milliseconds(std::chrono::milliseconds)> onSleep;

  // Ends the engine without locking, as a killed process would, and opens
  // the same data with a new one (not waiting for the node).
  void restart();
  // The wallet's password.
  static constexpr char kPassword[] = "devnet test password";

  // POST /devnet/fund of `count` coins of `amount` to the wallet's address.
  void fund(uint32_t count, sdk::Tavi amount, bool coinbase = false);
  void mine(uint32_t blocks);
  // POST /devnet/reorg: a heavier side branch from `depth` blocks back,
  // carrying a conflicting spend of `conflictWith` when given; the answer.
  nlohmann::json reorg(uint32_t depth, const std::optional<std::string>& conflictWith = std::nullopt);
  // The answers to the next `count` submissions are held by the devnet
  // (each transaction is taken in at once) until releaseSubmissions(): sent
  // as they were (`send`) or lost with their connection.
  void holdSubmissions(uint32_t count);
  void releaseSubmissions(bool send);
  // Runs the engine until the devnet holds `count` answers; false after `limit`.
  bool pumpUntilHeld(size_t count, std::chrono::seconds limit = std::chrono::seconds(30));
  // POST /devnet/fault with `request` ({"mode": "clear"} ends every fault).
  void fault(const nlohmann::json& request);
  // The wallet's coins as the node lists them, immature ones included.
  std::vector<CoinRecord> coins();
  // The total balance of `address` by the node.
  sdk::Tavi balanceOf(const std::string& address);
  // How many of the wallet's coins the node lists that came from the
  // devnet's funding (none once a spend of all of them is in a block).
  size_t fundedCoinsLeft();

 private:
  std::unique_ptr<WalletEngine> makeEngine();

  std::unique_ptr<devnet::testing::DevnetProcess> devnet_;
  // Replaced by restart(), as a new process would have a loop of its own.
  std::unique_ptr<EngineLoop> io_ = std::make_unique<EngineLoop>();
  TempDir dir_;
  std::unique_ptr<KeyValueStore> store_;
  std::unique_ptr<WalletEngine> engine_;
  std::string address_;
  std::set<std::string> fundingIds_;  // the devnet's funding transactions
};

// Another wallet's address on the devnet (receive index 0 of a second phrase).
std::string otherDevnetAddress();

}  // namespace tavro::engine::testing
