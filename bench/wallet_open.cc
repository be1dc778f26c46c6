// Opening the wallet file with the production Argon2id cost: the deliberate
// price of one password guess (target 0.2–1 s), plus the cheap operations
// that follow on an open file.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <cstdlib>
#include <filesystem>

#include "sdk/wallet.h"

namespace {

namespace asio = boost::asio;
using namespace tavro::sdk;

// A fixed recovery phrase, imported into each fixture wallet.
const char* kPhrase = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

// Runs one coroutine to completion on `io`. co_spawn with use_future queues it, restart clears the
// stopped state left by an earlier run(), and run() returns once no work remains. get() then
// yields the value or rethrows the coroutine's exception.
template <class T>
T runOn(asio::io_context& io, asio::awaitable<T> work) {
  auto result = asio::co_spawn(io, std::move(work), asio::use_future);
  io.restart();
  io.run();
  return result.get();
}

struct ProductionWallet {
  asio::io_context io;
  std::filesystem::path dir;
  std::unique_ptr<Wallet> wallet;
  std::string accountId;

  // mkdtemp fills in the XXXXXX in place, which is why the pattern is a mutable string. The wallet
  // file, the imported phrase and the bip32 account are then created in that order, each step
  // waiting for the result the next one uses.
  ProductionWallet() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    WalletOptions options;
    options.networkId = "mainnet";
    options.url = "ws://127.0.0.1:9";
    options.dataDir = dir;  // production cost: kdfOpsLimit/kdfMemLimit left at 0
    wallet = Wallet::create(io.get_executor(), options);
    WalletCreateArgs create{"bench password"};
    // The call is wrapped in a coroutine that returns true, so runOn has a value type to return.
    runOn(io, [&]() -> asio::awaitable<bool> {
      co_await wallet->walletCreate(std::move(create));
      co_return true;
    }());
    PrvKeyDataCreateArgs key{"bench password", "mnemonic", kPhrase, "Bench"};
    std::string keyId = runOn(io, wallet->prvKeyDataCreate(std::move(key)));
    AccountsCreateArgs account{"bench password", "bip32", "Bench", keyId};
    accountId = runOn(io, wallet->accountsCreate(std::move(account))).accountId;
  }
  // Deletes the temporary directory and everything the wallet wrote into it.
  ~ProductionWallet() { std::filesystem::remove_all(dir); }
};

// Each iteration pays the full password key-derivation cost; a fixed five iterations bounds the
// run, since every open is deliberately slow.
void BM_WalletOpen(benchmark::State& state) {
  ProductionWallet fixture;
  for (auto _ : state) {
    WalletOpenArgs args{"bench password"};
    auto descriptors = runOn(fixture.io, fixture.wallet->walletOpen(std::move(args)));
    benchmark::DoNotOptimize(descriptors);
  }
}
BENCHMARK(BM_WalletOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NewReceiveAddress(benchmark::State& state) {
  ProductionWallet fixture;
  for (auto _ : state) {
    // Each call creates a new receive address, so the fifty iterations leave fifty more addresses
    // in the account.
    auto address = runOn(fixture.io, fixture.wallet->accountsCreateNewAddress(fixture.accountId, NewAddressKind::Receive));
    benchmark::DoNotOptimize(address);
  }
}
BENCHMARK(BM_NewReceiveAddress)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
