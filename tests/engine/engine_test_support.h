// Helpers for engine tests: running coroutines to completion on a test
// io_context, a gate a test opens by hand, and a scripted SDK wallet.
#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/wallet_engine.h"
#include "sdk/error.h"

namespace tavro::engine::testing {

// The message `operation` fails with, or "(no failure)".
inline std::string failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "(no failure)";
}

// Runs the io_context until it has no more work, then returns the result.
template <typename T>
T runToEnd(boost::asio::io_context& io, boost::asio::awaitable<T> operation) {
  std::future<T> result = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
  io.restart();
  io.run();
  return result.get();
}

// A wait that ends when the test calls open().
class Gate {
 public:
  explicit Gate(boost::asio::io_context& io) : timer_(io) { timer_.expires_at(boost::asio::steady_timer::time_point::max()); }
  boost::asio::awaitable<void> wait() {
    while (!open_) {
      boost::system::error_code ignored;
      co_await timer_.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
    }
  }
  void open() {
    open_ = true;
    timer_.cancel();
  }

 private:
  boost::asio::steady_timer timer_;
  bool open_ = false;
};

// An SDK wallet whose answers the test scripts and whose calls it records.
class FakeWallet : public sdk::Wallet {
 public:
  explicit FakeWallet(sdk::WalletOptions options) : options(std::move(options)) {}

  sdk::WalletOptions options;
  std::vector<std::string> calls;
  bool fileExists = false;
  bool failStop = false;
  bool failDisconnect = false;
  sdk::WalletEventListener listener;

  void fire(std::string type, nlohmann::json data = nullptr) {
    listener(sdk::WalletEvent{std::move(type), std::move(data)});
  }

  boost::asio::awaitable<bool> exists(std::string filename) override {
    calls.push_back("exists:" + filename);
    co_return fileExists;
  }
  boost::asio::awaitable<void> stop() override {
    calls.push_back("stop");
    if (failStop) throw Error("stop failed");
    co_return;
  }
  boost::asio::awaitable<void> disconnect() override {
    calls.push_back("disconnect");
    if (failDisconnect) throw Error("disconnect failed");
    co_return;
  }
  void addEventListener(sdk::WalletEventListener l) override { listener = std::move(l); }

  // Not used by the operations under test.
  boost::asio::awaitable<void> walletCreate(sdk::WalletCreateArgs) override { throw unscripted(); }
  boost::asio::awaitable<std::string> prvKeyDataCreate(sdk::PrvKeyDataCreateArgs) override { throw unscripted(); }
  boost::asio::awaitable<sdk::AccountDescriptor> accountsCreate(sdk::AccountsCreateArgs) override {
    throw unscripted();
  }
  boost::asio::awaitable<std::vector<sdk::AccountDescriptor>> walletOpen(sdk::WalletOpenArgs) override {
    throw unscripted();
  }
  boost::asio::awaitable<std::vector<sdk::AccountDescriptor>> accountsEnumerate() override { throw unscripted(); }
  boost::asio::awaitable<void> accountsActivate(std::vector<std::string>) override { throw unscripted(); }
  boost::asio::awaitable<std::string> accountsCreateNewAddress(std::string, sdk::NewAddressKind) override {
    throw unscripted();
  }
  boost::asio::awaitable<std::vector<sdk::UtxoEntry>> accountsGetUtxos(std::string,
                                                                       std::vector<std::string>) override {
    throw unscripted();
  }
  boost::asio::awaitable<void> walletChangeSecret(std::string, std::string) override { throw unscripted(); }
  boost::asio::awaitable<std::string> walletExport(std::string, bool) override { throw unscripted(); }
  boost::asio::awaitable<void> walletImport(std::string, std::string) override { throw unscripted(); }
  boost::asio::awaitable<nlohmann::json> feeRateEstimate() override { throw unscripted(); }
  boost::asio::awaitable<void> connect(bool) override { throw unscripted(); }
  boost::asio::awaitable<void> start() override { throw unscripted(); }
  sdk::RpcClient& rpc() override { throw unscripted(); }

 private:
  static Error unscripted() { return Error("not scripted in this test"); }
};

// A temporary folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An engine on a test io_context with a fresh store, fake wallets (the last
// one built is `wallet()`), a recorded log and an instant sleep.
class EngineFixture {
 public:
  explicit EngineFixture(EngineDependencies overrides = {});

  boost::asio::io_context io;
  TempDir dir;
  std::unique_ptr<KeyValueStore> store;
  std::vector<std::pair<LogLevel, std::string>> logLines;
  std::vector<FakeWallet*> builtWallets;
  int sleeps = 0;
  std::unique_ptr<WalletEngine> engine;

  FakeWallet& wallet() { return *builtWallets.back(); }
  // init() run to the end.
  void initEngine() { runToEnd(io, engine->init()); }
};

}  // namespace tavro::engine::testing
