/*
 * Implements DevnetWallet: it starts a devnet process, opens a key-value store in a temporary
 * directory and drives a WalletEngine on an EngineLoop that advances only while run() or pump() is
 * called. The constructor creates a wallet from a phrase and pumps until it is connected, synced
 * and has a receive address. The devnet admin calls are HTTP POSTs that throw on any non-200
 * reply. restart() rebuilds the loop, store and engine over the same directory, and the anonymous
 * helpers ask the node directly through the SDK wallet's RPC client.
 */
#include "engine/send_test_support.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <stdexcept>

#include "sdk/bip32.h"
#include "sdk/key_generators.h"
#include "sdk/mnemonic.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine::testing {
namespace {

using devnet::testing::httpRequest;

// The RPC takes a list, so the single address is wrapped; entries come back as the node lists
// them.
boost::asio::awaitable<std::vector<CoinRecord>> utxosOf(std::shared_ptr<sdk::Wallet> wallet, std::string address) {
  std::vector<std::string> addresses{std::move(address)};
  sdk::GetUtxosByAddressesResponse answer = co_await wallet->rpc().getUtxosByAddresses(std::move(addresses));
  co_return answer.entries;
}

boost::asio::awaitable<sdk::Tavi> balanceAt(std::shared_ptr<sdk::Wallet> wallet, std::string address) {
  std::vector<std::string> addresses{std::move(address)};
  sdk::GetBalancesByAddressesResponse answer = co_await wallet->rpc().getBalancesByAddresses(std::move(addresses));
  // Sums every entry; an address with no entries gives 0.
  sdk::Tavi sum = 0;
  for (const sdk::BalanceEntry& entry : answer.entries) sum += entry.balance;
  co_return sum;
}

devnet::testing::HttpReply post(uint16_t port, const std::string& target, const nlohmann::json& body) {
  devnet::testing::HttpReply reply = httpRequest(port, "POST", target, body.dump());
  // The exception carries target, status and body, so a refused admin call fails the test with the
  // devnet's own reason.
  if (reply.status != 200) throw std::runtime_error(target + " answered " + std::to_string(reply.status) + ": " + reply.body);
  return reply;
}

}  // namespace

DevnetWallet::DevnetWallet(std::vector<std::string> devnetArgs, std::string phrase) {
  // Empty args select fast blocks: 200 ms each, 20 DAA per block.
  if (devnetArgs.empty()) devnetArgs = {"--block-ms", "200", "--daa-per-block", "20"};
  devnet_ = std::make_unique<devnet::testing::DevnetProcess>(devnetArgs);
  store_ = std::make_unique<KeyValueStore>(dir_.path() / "store.db");

  engine_ = makeEngine();
  run(engine_->init());
  NodeSettings node{devnet_->rpcUrl(), "devnet"};
  run(engine_->setNode(std::move(node)));
  run(engine_->finishCreate(kPassword, std::move(phrase), std::nullopt));
  // Uses pump's default 60 s limit; a false result becomes a constructor failure below.
  const bool ready = pump([this] {
    const EngineState& s = engine_->state();
    return s.conn == ConnectionState::Connected && s.synced && s.receiveAddress && s.nodeDaa;
  });
  if (!ready) throw std::runtime_error("the wallet did not connect to the devnet");
  address_ = *engine_->state().receiveAddress;
}

std::unique_ptr<WalletEngine> DevnetWallet::makeEngine() {
  EngineDependencies deps;
  deps.walletFactory = [](boost::asio::any_io_executor executor, sdk::WalletOptions options) {
    options.kdfOpsLimit = 1;
    options.kdfMemLimit = 8 * 1024;
    return sdk::Wallet::create(std::move(executor), std::move(options));
  };
  deps.log = [](LogLevel, const std::string&) {};
  // Every engine wait passes through here, so a test can shorten or stretch it through onSleep
  // before the timer is armed.
  deps.sleep = [this](std::chrono::milliseconds duration) -> boost::asio::awaitable<void> {
    if (onSleep) duration = onSleep(duration);
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
    co_await timer.async_wait(boost::asio::use_awaitable);
  };
  EngineConfig config{dir_.path(), "http://127.0.0.1:" + std::to_string(devnet_->httpPort()), sdk::KdfCost{1, 8}};
  // The devnet answers in milliseconds; a stalled one is noticed sooner.
  config.submitTimeout = std::chrono::seconds(10);
  // Every status poll checks the recent sends against the chain.
  config.sendRecheckInterval = std::chrono::milliseconds(0);
  // The engine runs on io_'s executor, so none of its work advances unless run() or pump() drives
  // the loop.
  return std::make_unique<WalletEngine>(io_->get_executor(), *store_, std::move(config), std::move(deps));
}

void DevnetWallet::restart() {
  // What the runtime does at exit: suspended work ends while the engine
  // still exists, then the engine, the store and the loop go.
  engine_->dropListeners();
  io_->drain();
  engine_.reset();
  store_.reset();
  // The reopened engine uses open() with the password instead of finishCreate, because the wallet
  // already exists in store.db.
  io_ = std::make_unique<EngineLoop>();
  store_ = std::make_unique<KeyValueStore>(dir_.path() / "store.db");
  engine_ = makeEngine();
  run(engine_->init());
  run(engine_->setNode(NodeSettings{devnet_->rpcUrl(), "devnet"}));
  run(engine_->open(kPassword));
}

DevnetWallet::~DevnetWallet() {
  try {
    // Any failure of the lock is swallowed so the destructor does not throw.
    run(engine_->lock(), std::chrono::seconds(30));
  } catch (const std::exception&) {
  }
}

bool DevnetWallet::pump(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A previous run may have left the context stopped, and run_for would then return at once.
  io_->restart();
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // done() is rechecked between 20 ms slices, so the deadline can be overshot by about one slice
    // plus the time done() takes.
    io_->run_for(std::chrono::milliseconds(20));
    // run_for stops the context once it has no work; restarting lets later slices run again.
    if (io_->stopped()) io_->restart();
  }
  return true;
}

void DevnetWallet::fund(uint32_t count, sdk::Tavi amount, bool coinbase) {
  nlohmann::json funded = post(devnet_->httpPort(), "/devnet/fund",
                               {{"address", address_}, {"amountTavi", amount}, {"count", count}, {"coinbase", coinbase}})
                              .json();
  // Defaults to an empty array, so a reply without transactionIds records nothing.
  for (const nlohmann::json& id : funded.value("transactionIds", nlohmann::json::array())) {
    fundingIds_.insert(id.get<std::string>());
  }
}

void DevnetWallet::mine(uint32_t blocks) { post(devnet_->httpPort(), "/devnet/mine", {{"blocks", blocks}}); }

nlohmann::json DevnetWallet::reorg(uint32_t depth, const std::optional<std::string>& conflictWith) {
  nlohmann::json body{{"depth", depth}};
  if (conflictWith) body["withConflict"] = *conflictWith;
  return post(devnet_->httpPort(), "/devnet/reorg", body).json();
}

void DevnetWallet::holdSubmissions(uint32_t count) {
  post(devnet_->httpPort(), "/devnet/hold-submissions", {{"count", count}});
}

void DevnetWallet::releaseSubmissions(bool send) {
  post(devnet_->httpPort(), "/devnet/release-submissions", {{"send", send}});
}

bool DevnetWallet::pumpUntilHeld(size_t count, std::chrono::seconds limit) {
  return pump(
      [&] {
        // Each check is a blocking GET on the test thread between loop slices.
        return devnet::testing::httpRequest(devnet_->httpPort(), "GET", "/devnet/status", "")
                   .json()["heldSubmissions"]
                   .get<size_t>() >= count;
      },
      limit);
}

void DevnetWallet::fault(const nlohmann::json& request) { post(devnet_->httpPort(), "/devnet/fault", request); }

std::vector<CoinRecord> DevnetWallet::coins() { return run(utxosOf(engine_->state().wallet, address_)); }

sdk::Tavi DevnetWallet::balanceOf(const std::string& address) {
  return run(balanceAt(engine_->state().wallet, address));
}

size_t DevnetWallet::fundedCoinsLeft() {
  size_t left = 0;
  for (const CoinRecord& coin : coins()) {
    const std::string key = outpointKey(coin);
    // The part of the outpoint key before the first ':' is compared with the funding ids, e.g.
    // "tx:0" counts when "tx" was a funding transaction.
    if (fundingIds_.count(key.substr(0, key.find(':')))) ++left;
  }
  return left;
}

std::string otherDevnetAddress() {
  const std::string phrase = "legal winner thank year wave sausage worth useful legal winner thank yellow";
  sdk::XPrv master(sdk::Mnemonic(phrase).toSeed());
  // The devnet receive address at index 0 (count 1) of a second fixed phrase.
  return sdk::PublicKeyGenerator::fromMasterXPrv(master.toString()).receiveAddressAsStrings("devnet", 0, 1).front();
}

}  // namespace tavro::engine::testing
