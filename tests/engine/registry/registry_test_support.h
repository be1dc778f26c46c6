// An engine over the real SDK wallet file (cheap key derivation, no node)
// for the registry tests, with a wallet wrapper that records calls and can
// fail any of them.
#pragma once

#include <boost/asio/io_context.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_test_support.h"
#include "engine/wallet_engine.h"

namespace tavro::engine::testing {

// Forwards to a real SDK wallet. `fault` is called with the name of every
// wallet call before it runs and may throw to fail it. There is no node:
// connect always fails.
class ForwardingWallet : public sdk::Wallet {
 public:
  explicit ForwardingWallet(std::unique_ptr<sdk::Wallet> real) : real_(std::move(real)) {}

  std::vector<std::string> calls;
  std::function<void(const std::string& call)> fault;

  boost::asio::awaitable<bool> exists(std::string filename) override;
  boost::asio::awaitable<void> walletCreate(sdk::WalletCreateArgs args) override;
  boost::asio::awaitable<std::string> prvKeyDataCreate(sdk::PrvKeyDataCreateArgs args) override;
  boost::asio::awaitable<sdk::AccountDescriptor> accountsCreate(sdk::AccountsCreateArgs args) override;
  boost::asio::awaitable<std::vector<sdk::AccountDescriptor>> walletOpen(sdk::WalletOpenArgs args) override;
  boost::asio::awaitable<std::vector<sdk::AccountDescriptor>> accountsEnumerate() override;
  boost::asio::awaitable<void> accountsActivate(std::vector<std::string> accountIds) override;
  boost::asio::awaitable<std::string> accountsCreateNewAddress(std::string accountId,
                                                               sdk::NewAddressKind kind) override;
  boost::asio::awaitable<std::vector<sdk::UtxoEntry>> accountsGetUtxos(std::string accountId,
                                                                       std::vector<std::string> addresses) override;
  boost::asio::awaitable<void> walletChangeSecret(std::string oldWalletSecret, std::string newWalletSecret) override;
  boost::asio::awaitable<std::string> walletExport(std::string walletSecret, bool includeTransactions) override;
  boost::asio::awaitable<void> walletImport(std::string walletSecret, std::string walletData) override;
  boost::asio::awaitable<nlohmann::json> feeRateEstimate() override;
  boost::asio::awaitable<void> connect(bool blockAsyncConnect) override;
  boost::asio::awaitable<void> start() override;
  boost::asio::awaitable<void> stop() override;
  boost::asio::awaitable<void> disconnect() override;
  void addEventListener(sdk::WalletEventListener listener) override { real_->addEventListener(std::move(listener)); }
  sdk::RpcClient& rpc() override { return real_->rpc(); }

 private:
  void enter(const std::string& call);
  std::unique_ptr<sdk::Wallet> real_;
};

// A fresh store and data folder, an initialised engine on the mainnet
// preset, and the wallets it built (the last is `wallet()`).
class RegistryFixture {
 public:
  RegistryFixture();
  ~RegistryFixture();

  boost::asio::io_context io;
  TempDir dir;
  std::unique_ptr<KeyValueStore> store;
  std::vector<ForwardingWallet*> builtWallets;
  std::unique_ptr<WalletEngine> engine;

  ForwardingWallet& wallet() { return *builtWallets.back(); }

  // Runs the io_context until `operation` has finished and returns its
  // result (or rethrows its failure); background work stays queued.
  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto result = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
    runUntilReady([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return result.get();
  }
  // Runs queued work until `done` holds; false when it did not within 10 s.
  bool runUntil(const std::function<bool()>& done);

  // A new wallet file with one wallet of `phrase`, opened.
  void createWallet(const std::string& phrase, const std::string& password, std::optional<std::string> alias = {});

 private:
  void runUntilReady(const std::function<bool()>& ready);
};

// Valid phrases (BIP-39 English), distinct wallets.
extern const char* const kPhraseA;  // 24 words
extern const char* const kPhraseB;  // 12 words
extern const char* const kPhraseC;  // 12 words

}  // namespace tavro::engine::testing
