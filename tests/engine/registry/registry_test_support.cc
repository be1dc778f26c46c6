/*
 * A harness that runs the wallet engine over a real SDK wallet file in a temporary folder.
 * RegistryFixture builds a store in that folder and an engine whose wallet factory lowers the
 * key-derivation cost and wraps each SDK wallet in a ForwardingWallet. The wrapper records the
 * name of each of its awaitable calls in `calls`, lets `fault` throw, and then forwards the call;
 * connect always throws, because no node is reached. Tests drive the one io_context through run,
 * which spawns an awaitable and pumps the context until its future is ready. The destructor locks
 * the engine and pumps briefly before the members are destroyed.
 */
#include "engine/registry/registry_test_support.h"

#include <sodium/core.h>

#include <chrono>

namespace tavro::engine::testing {

const char* const kPhraseA =
    "legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful legal "
    "winner thank year wave sausage worth title";
const char* const kPhraseB = "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic";
const char* const kPhraseC = "scheme spot photo card baby mountain device kick cradle pact join borrow";

// The name is recorded before fault runs, so a call that fault fails still appears in calls. A
// throw here happens before real_ is reached, so the real wallet sees nothing.
void ForwardingWallet::enter(const std::string& call) {
  calls.push_back(call);
  if (fault) fault(call);
}

// Every forwarder below follows the same pattern: enter first, then await the real wallet with the
// arguments moved through.
boost::asio::awaitable<bool> ForwardingWallet::exists(std::string filename) {
  enter("exists");
  co_return co_await real_->exists(std::move(filename));
}
boost::asio::awaitable<void> ForwardingWallet::walletCreate(sdk::WalletCreateArgs args) {
  enter("walletCreate");
  co_await real_->walletCreate(std::move(args));
}
boost::asio::awaitable<std::string> ForwardingWallet::prvKeyDataCreate(sdk::PrvKeyDataCreateArgs args) {
  enter("prvKeyDataCreate");
  co_return co_await real_->prvKeyDataCreate(std::move(args));
}
boost::asio::awaitable<sdk::AccountDescriptor> ForwardingWallet::accountsCreate(sdk::AccountsCreateArgs args) {
  enter("accountsCreate");
  co_return co_await real_->accountsCreate(std::move(args));
}
boost::asio::awaitable<std::vector<sdk::AccountDescriptor>> ForwardingWallet::walletOpen(sdk::WalletOpenArgs args) {
  enter("walletOpen");
  co_return co_await real_->walletOpen(std::move(args));
}
boost::asio::awaitable<std::vector<sdk::AccountDescriptor>> ForwardingWallet::accountsEnumerate() {
  enter("accountsEnumerate");
  co_return co_await real_->accountsEnumerate();
}
boost::asio::awaitable<void> ForwardingWallet::accountsActivate(std::vector<std::string> accountIds) {
  enter("accountsActivate");
  co_await real_->accountsActivate(std::move(accountIds));
}
boost::asio::awaitable<std::string> ForwardingWallet::accountsCreateNewAddress(std::string accountId,
                                                                              sdk::NewAddressKind kind) {
  enter("accountsCreateNewAddress");
  co_return co_await real_->accountsCreateNewAddress(std::move(accountId), kind);
}
boost::asio::awaitable<std::vector<sdk::UtxoEntry>> ForwardingWallet::accountsGetUtxos(
    std::string accountId, std::vector<std::string> addresses) {
  enter("accountsGetUtxos");
  co_return co_await real_->accountsGetUtxos(std::move(accountId), std::move(addresses));
}
boost::asio::awaitable<void> ForwardingWallet::walletChangeSecret(std::string oldWalletSecret,
                                                                  std::string newWalletSecret) {
  enter("walletChangeSecret");
  co_await real_->walletChangeSecret(std::move(oldWalletSecret), std::move(newWalletSecret));
}
boost::asio::awaitable<std::string> ForwardingWallet::walletExport(std::string walletSecret,
                                                                   bool includeTransactions) {
  enter("walletExport");
  co_return co_await real_->walletExport(std::move(walletSecret), includeTransactions);
}
boost::asio::awaitable<void> ForwardingWallet::walletImport(std::string walletSecret, std::string walletData) {
  enter("walletImport");
  co_await real_->walletImport(std::move(walletSecret), std::move(walletData));
}
boost::asio::awaitable<nlohmann::json> ForwardingWallet::feeRateEstimate() {
  enter("feeRateEstimate");
  co_return co_await real_->feeRateEstimate();
}
boost::asio::awaitable<void> ForwardingWallet::connect(bool) {
  enter("connect");
  // The co_return below makes this body a coroutine. The throw therefore reaches whoever awaits
  // connect, not whoever merely calls it.
  throw Error("no node in this test");
  co_return;
}
boost::asio::awaitable<void> ForwardingWallet::start() {
  enter("start");
  co_await real_->start();
}
boost::asio::awaitable<void> ForwardingWallet::stop() {
  enter("stop");
  co_await real_->stop();
}
boost::asio::awaitable<void> ForwardingWallet::disconnect() {
  enter("disconnect");
  co_await real_->disconnect();
}

// dir is declared before store, so the folder exists by the time the store is opened inside it.
RegistryFixture::RegistryFixture() : store(std::make_unique<KeyValueStore>(dir.path() / "store.db")) {
  EngineDependencies deps;
  // Each wallet the engine builds gets kdfOpsLimit 1 and kdfMemLimit 8192, which keeps key
  // derivation cheap. The returned unique_ptr carries the wallet, while builtWallets keeps only a
  // raw pointer; wallet() reads the last one.
  deps.walletFactory = [this](boost::asio::any_io_executor executor, sdk::WalletOptions options) {
    options.kdfOpsLimit = 1;
    options.kdfMemLimit = 8192;
    auto wallet = std::make_unique<ForwardingWallet>(sdk::Wallet::create(executor, std::move(options)));
    builtWallets.push_back(wallet.get());
    return wallet;
  };
  deps.loadSdk = []() -> boost::asio::awaitable<void> {
    // sodium_init returns a negative value on failure, and init then fails with this error.
    if (sodium_init() < 0) throw Error("sodium_init failed");
    co_return;
  };
  // Log lines are discarded.
  deps.log = [](LogLevel, const std::string&) {};
  // This address is never contacted, because ForwardingWallet::connect throws before any
  // connection.
  EngineConfig config{dir.path(), "http://127.0.0.1:8080"};
  // Stored phrase copies use the same cheap cost as the tests' own encryptXChaCha20Poly1305 calls,
  // so those test-made copies look like the engine's.
  config.storedPhraseKdfCost = sdk::KdfCost{1, 8};
  engine = std::make_unique<WalletEngine>(io.get_executor(), *store, std::move(config), std::move(deps));
  // init is awaited here, so every fixture is ready when construction ends.
  run(engine->init());
}

RegistryFixture::~RegistryFixture() {
  // Stop the background work of an open wallet before the engine goes.
  run(engine->lock());
  // Gives queued work 50 ms to finish. The engine is then destroyed before io, which is declared
  // first and destroyed last.
  io.run_for(std::chrono::milliseconds(50));
}

bool RegistryFixture::runUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // done is checked before each slice, so a condition that already holds returns true without
  // running anything.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // run_for leaves the context stopped once it runs out of work, and restart lets the next slice
    // run.
    io.restart();
    io.run_for(std::chrono::milliseconds(10));
  }
  return true;
}

// There is no deadline here: the loop returns only once ready holds. Each pass runs at most one
// handler or waits up to 100 ms.
void RegistryFixture::runUntilReady(const std::function<bool()>& ready) {
  while (!ready()) {
    io.restart();
    io.run_one_for(std::chrono::milliseconds(100));
  }
}

void RegistryFixture::createWallet(const std::string& phrase, const std::string& password,
                                   std::optional<std::string> alias) {
  // finishCreate takes the phrase the caller supplies, so tests pick which wallet the new file
  // holds.
  run(engine->finishCreate(password, phrase, std::move(alias)));
}

}  // namespace tavro::engine::testing
