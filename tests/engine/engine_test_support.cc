/*
 * Gives each test a temporary folder with a random name, removed when the object is destroyed.
 * EngineFixture fills in every dependency the test did not override with defaults: fake wallets
 * recorded in builtWallets, a no-op SDK load, a fixed probe address and a sleep that only counts.
 * Logging always goes to logLines.
 */
#include "engine/engine_test_support.h"

#include <random>

namespace tavro::engine::testing {

TempDir::TempDir() {
  std::random_device random;
  // A random number from random_device gives the folder a random suffix.
  path_ = std::filesystem::temp_directory_path() / ("tavro-engine-test-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

// store opens a file under dir.path(), which relies on dir being declared before store.
EngineFixture::EngineFixture(EngineDependencies overrides) : store(std::make_unique<KeyValueStore>(dir.path() / "store.db")) {
  EngineDependencies deps = std::move(overrides);
  if (!deps.walletFactory) {
    deps.walletFactory = [this](boost::asio::any_io_executor, sdk::WalletOptions options) {
      auto wallet = std::make_unique<FakeWallet>(std::move(options));
      builtWallets.push_back(wallet.get());
      return wallet;
    };
  }
  if (!deps.loadSdk) deps.loadSdk = []() -> boost::asio::awaitable<void> { co_return; };
  if (!deps.addressOf) {
    deps.addressOf = [](const std::string&, const std::string&) { return std::string("tavro:qprobe"); };
  }
  // log is set unconditionally, so it replaces any override the test passed.
  deps.log = [this](LogLevel level, const std::string& line) { logLines.emplace_back(level, line); };
  if (!deps.sleep) {
    deps.sleep = [this](std::chrono::milliseconds) -> boost::asio::awaitable<void> {
      ++sleeps;
      co_return;
    };
  }
  engine = std::make_unique<WalletEngine>(io.get_executor(), *store, EngineConfig{dir.path(), "http://127.0.0.1:8080"},
                                          std::move(deps));
}

}  // namespace tavro::engine::testing
