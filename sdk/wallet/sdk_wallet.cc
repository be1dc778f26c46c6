// The SDK Wallet: the wallet file through WalletStore, and the tracking of the
// activated accounts' coins through the wallet's own node connection.
//
// Tracking: an activated account follows its receive addresses 0 ..
// receiveIndex + kTrackingGap and change addresses 0 .. changeIndex +
// kTrackingGap. While connected and started, the wallet subscribes to UTXO
// changes of those addresses and to the virtual DAA score, reads their coins,
// and emits "balance" whenever the coins change or a coinbase coin matures:
// {"id", "balance": {"mature", "pending"} of the whole account, "addresses":
// each tracked address → its own {"mature", "pending"}}.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "sdk/error.h"
#include "sdk/rpc/rpc_client.h"
#include "sdk/secure_memory.h"
#include "sdk/wallet.h"
#include "sdk/wallet/account_keys.h"
#include "sdk/wallet/balance_tracker.h"
#include "sdk/wallet/wallet_store.h"

namespace tavro::sdk {
namespace {

namespace asio = boost::asio;
using wallet::AccountAddresses;
using wallet::AccountRecord;
using wallet::Chain;

// Addresses beyond the highest handed-out index that are tracked too, so
// coins sent to an address the user has not asked for yet are still seen.
constexpr uint32_t kTrackingGap = 20;
// The time limit passed to each connection attempt.
constexpr uint32_t kConnectTimeoutMs = 8000;
// The file name that export and import always use.
constexpr const char* kDefaultFilename = "main";

// Wipes a secret argument when the operation ends, however it ends.
class WipeOnExit {
 public:
  // Holds a reference, so the string that gets wiped is the caller's argument itself.
  explicit WipeOnExit(std::string& secret) : secret_(secret) {}
  ~WipeOnExit() { secureWipe(secret_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& secret_;
};

// Receive addresses come first, then change addresses.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class SdkWallet final : public Wallet {
 public:
  // Members are built in declaration order, so options_ is ready before store_ and rpc_ read it.
  SdkWallet(asio::any_io_executor executor, WalletOptions options)
      : executor_(executor),
        options_(std::move(options)),
        store_(options_.dataDir, options_.kdfOpsLimit, options_.kdfMemLimit),
        rpc_(std::make_unique<RpcClient>(
            executor, RpcClientOptions{.url = options_.url, .encoding = Encoding::Borsh, .networkId = options_.networkId})) {
    if (options_.dataDir.empty()) throw Error("The wallet needs a data folder.");
    // Both records are reset so that the next synchronisation, finding nothing subscribed,
    // subscribes again to every tracked address and to the DAA score.
    rpc_->onDisconnect([this](const std::string& reason) {
      subscribed_.clear();
      subscribedDaa_ = false;
      emit("disconnect", {{"reason", reason}});
    });
    rpc_->onUtxosChanged([this](const UtxosChangedNotification& change) {
      // Notifications that arrive before start, or after a stop, leave the coins untouched.
      if (!started_) return;
      tracker_.apply(change);
      emitBalances();
    });
    rpc_->onVirtualDaaScoreChanged([this](const VirtualDaaScoreChangedNotification& n) {
      // The score is stored even before start, so maturity is current once tracking begins;
      // balances are emitted only when a coin crossed maturity.
      if (tracker_.setDaaScore(n.virtualDaaScore) && started_) emitBalances();
    });
  }

  // Expiring alive_ first makes every pending coroutine and callback see life.expired() and leave
  // without touching members.
  ~SdkWallet() override { alive_.reset(); }

  asio::awaitable<bool> exists(std::string filename) override { co_return store_.exists(filename); }

  asio::awaitable<void> walletCreate(WalletCreateArgs args) override {
    WipeOnExit wipe(args.walletSecret);
    // The tracked accounts belong to the file being replaced, so tracking stops before the store
    // changes.
    stopTracking();
    store_.create(args.filename, args.walletSecret, args.title);
    co_return;
  }

  asio::awaitable<std::string> prvKeyDataCreate(PrvKeyDataCreateArgs args) override {
    WipeOnExit wipeSecret(args.walletSecret);
    SecretString phrase(std::move(args.mnemonic));
    // After its text has been moved into the SecretString, the argument is wiped as well.
    secureWipe(args.mnemonic);
    co_return store_.addKeyData(args.walletSecret, args.kind, args.name, phrase);
  }

  asio::awaitable<AccountDescriptor> accountsCreate(AccountsCreateArgs args) override {
    WipeOnExit wipe(args.walletSecret);
    AccountRecord account = store_.addAccount(args.walletSecret, args.type, args.accountName, args.prvKeyDataId);
    co_return describe(account);
  }

  asio::awaitable<std::vector<AccountDescriptor>> walletOpen(WalletOpenArgs args) override {
    WipeOnExit wipe(args.walletSecret);
    stopTracking();
    store_.open(args.filename, args.walletSecret);
    // The file is open either way; only the descriptor list is skipped.
    if (!args.accountDescriptors) co_return std::vector<AccountDescriptor>{};
    co_return describeAll();
  }

  asio::awaitable<std::vector<AccountDescriptor>> accountsEnumerate() override { co_return describeAll(); }

  asio::awaitable<void> accountsActivate(std::vector<std::string> accountIds) override {
    std::map<std::string, std::vector<std::string>> tracked;
    // Replaces the whole tracked set with these ids rather than adding to it.
    for (const auto& id : accountIds) tracked[id] = trackedAddresses(store_.account(id));
    tracker_.track(std::move(tracked));
    // When the wallet is not connected or not started, connectAndReport or start synchronises
    // later.
    if (rpc_->isConnected() && started_) co_await synchronize();
  }

  asio::awaitable<std::string> accountsCreateNewAddress(std::string accountId, NewAddressKind kind) override {
    Chain chain = kind == NewAddressKind::Receive ? Chain::Receive : Chain::Change;
    // The store hands out the index; the address is then derived locally from the account key.
    uint32_t index = store_.nextAddressIndex(accountId, chain);
    std::string address = AccountAddresses(store_.account(accountId).xpub, options_.networkId).address(chain, index);
    if (tracker_.accounts().contains(accountId)) {
      // The tracking window follows the highest handed-out index, so it is recomputed. The resync
      // runs in the background, and the address returns without waiting for it.
      retrack();
      if (rpc_->isConnected() && started_) spawnSynchronize();
    }
    co_return address;
  }

  asio::awaitable<std::vector<UtxoEntry>> accountsGetUtxos(std::string accountId,
                                                           std::vector<std::string> addresses) override {
    const AccountRecord& account = store_.account(accountId);
    // An empty list means every tracked address of the account, including the gap beyond the
    // handed-out indexes.
    if (addresses.empty()) addresses = trackedAddresses(account);
    auto answer = co_await rpc_->getUtxosByAddresses(std::move(addresses));
    co_return std::move(answer.entries);
  }

  asio::awaitable<void> walletChangeSecret(std::string oldWalletSecret, std::string newWalletSecret) override {
    WipeOnExit wipeOld(oldWalletSecret);
    WipeOnExit wipeNew(newWalletSecret);
    store_.changeSecret(oldWalletSecret, newWalletSecret);
    co_return;
  }

  asio::awaitable<std::string> walletExport(std::string walletSecret, bool /*includeTransactions*/) override {
    // The file holds no transaction history, so there is nothing to include.
    WipeOnExit wipe(walletSecret);
    co_return store_.exportHex(kDefaultFilename, walletSecret);
  }

  asio::awaitable<void> walletImport(std::string walletSecret, std::string walletData) override {
    WipeOnExit wipe(walletSecret);
    stopTracking();
    store_.importHex(kDefaultFilename, walletSecret, walletData);
    co_return;
  }

  asio::awaitable<nlohmann::json> feeRateEstimate() override {
    co_return toJson(co_await rpc_->getFeeEstimate());
  }

  asio::awaitable<void> connect(bool blockAsyncConnect) override {
    if (blockAsyncConnect) {
      // Connection errors reach the caller here; errors after connecting are reported as error
      // events by connectAndReport.
      co_await connectAndReport();
      co_return;
    }
    std::weak_ptr<bool> life = alive_;
    // In the background, a failed connect becomes an error event unless the wallet is already
    // gone.
    asio::co_spawn(executor_, connectAndReport(), [this, life](std::exception_ptr failure) {
      if (failure && !life.expired()) emitError(failure);
    });
  }

  asio::awaitable<void> start() override {
    // Set before synchronising so that notifications arriving meanwhile are applied.
    started_ = true;
    if (rpc_->isConnected() && !tracker_.accounts().empty()) {
      try {
        co_await synchronize();
      } catch (...) {
        // Tracking failing does not undo the start; the listener hears why.
        emitError(std::current_exception());
      }
    }
  }

  asio::awaitable<void> stop() override {
    // The subscriptions are copied before tracking stops; stopTracking also bumps the generation,
    // so any running synchronisation discards its result.
    std::vector<std::string> subscribed(subscribed_.begin(), subscribed_.end());
    stopTracking();
    store_.close();
    if (rpc_->isConnected() && !subscribed.empty()) {
      std::weak_ptr<bool> life = alive_;
      try {
        co_await rpc_->unsubscribeUtxosChanged(std::move(subscribed));
      } catch (const std::exception&) {
        // The node forgets subscriptions with the connection anyway.
      }
      // The wallet may be destroyed during the await, so members are touched only if it still
      // lives.
      if (life.expired()) co_return;
    }
    subscribed_.clear();
  }

  asio::awaitable<void> disconnect() override {
    rpc_->disconnect();
    co_return;
  }

  void addEventListener(WalletEventListener listener) override { listener_ = std::move(listener); }

  RpcClient& rpc() override { return *rpc_; }

 private:
  void emit(const std::string& type, nlohmann::json data) {
    // Without a listener, events are dropped; addEventListener replaces the single listener rather
    // than adding one.
    if (listener_) listener_(WalletEvent{type, std::move(data)});
  }

  void emitError(std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      emit("error", e.what());
    }
  }

  void emitBalances() {
    // Emits one balance event per tracked account, with amounts written as decimal strings.
    for (const auto& [accountId, addresses] : tracker_.accounts()) {
      wallet::Balance balance = tracker_.balanceOf(accountId);
      nlohmann::json byAddress = nlohmann::json::object();
      for (const auto& [address, own] : tracker_.addressBalancesOf(accountId)) {
        byAddress[address] = {{"mature", std::to_string(own.mature)}, {"pending", std::to_string(own.pending)}};
      }
      emit("balance", {{"id", accountId},
                       {"balance",
                        {{"mature", std::to_string(balance.mature)}, {"pending", std::to_string(balance.pending)}}},
                       {"addresses", std::move(byAddress)}});
    }
  }

  AccountDescriptor describe(const AccountRecord& account) const {
    AccountAddresses generator(account.xpub, options_.networkId);
    AccountDescriptor out;
    out.accountId = account.id;
    out.accountName = account.name;
    // The descriptor's receive and change addresses are always index 0 of each chain.
    out.receiveAddress = generator.address(Chain::Receive, 0);
    out.changeAddress = generator.address(Chain::Change, 0);
    // With receiveIndex 2 and changeIndex 0, this lists receive 0 to 2 and then change 0: four
    // addresses.
    out.addresses = joined(generator.addresses(Chain::Receive, 0, account.receiveIndex + 1),
                           generator.addresses(Chain::Change, 0, account.changeIndex + 1));
    out.prvKeyDataIds = {account.prvKeyDataId};
    return out;
  }

  std::vector<AccountDescriptor> describeAll() const {
    std::vector<AccountDescriptor> out;
    for (const auto& account : store_.accounts()) out.push_back(describe(account));
    return out;
  }

  std::vector<std::string> trackedAddresses(const AccountRecord& account) const {
    AccountAddresses generator(account.xpub, options_.networkId);
    // With receiveIndex 2, the receive chain tracks indexes 0 to 22, which is 23 addresses; the
    // change chain is built the same way.
    return joined(generator.addresses(Chain::Receive, 0, account.receiveIndex + 1 + kTrackingGap),
                  generator.addresses(Chain::Change, 0, account.changeIndex + 1 + kTrackingGap));
  }

  void retrack() {
    std::map<std::string, std::vector<std::string>> tracked;
    // Keeps the same activated ids and recomputes their windows from the store's current indexes.
    for (const auto& [id, addresses] : tracker_.accounts()) tracked[id] = trackedAddresses(store_.account(id));
    tracker_.track(std::move(tracked));
  }

  void stopTracking() {
    // The generation bump makes a synchronisation already in flight discard what it reads.
    // subscribed_ is kept so that the next synchronisation unsubscribes the stale addresses.
    started_ = false;
    ++generation_;
    tracker_.clear();
  }

  asio::awaitable<void> connectAndReport() {
    std::weak_ptr<bool> life = alive_;
    // A failed connect propagates out of this coroutine; the try below covers only the steps after
    // it.
    co_await rpc_->connect(ConnectOptions{ConnectStrategy::Fallback, kConnectTimeoutMs});
    if (life.expired()) co_return;
    emit("connect", nullptr);
    try {
      GetServerInfoResponse info = co_await rpc_->getServerInfo();
      if (life.expired()) co_return;
      // A score that moves a coinbase coin across maturity updates the balances before the status
      // events go out.
      if (tracker_.setDaaScore(info.virtualDaaScore) && started_) emitBalances();
      emit("server-status", {{"isSynced", info.isSynced},
                             {"virtualDaaScore", std::to_string(info.virtualDaaScore)},
                             {"networkId", info.networkId},
                             {"serverVersion", info.serverVersion},
                             {"hasUtxoIndex", info.hasUtxoIndex}});
      emit("sync-state", {{"isSynced", info.isSynced}});
      // Tracking starts only if start has run and accounts are activated; otherwise start or
      // accountsActivate does it later.
      if (started_ && !tracker_.accounts().empty()) co_await synchronize();
    } catch (...) {
      if (!life.expired()) emitError(std::current_exception());
    }
  }

  void spawnSynchronize() {
    std::weak_ptr<bool> life = alive_;
    // Runs detached; failures become error events while the wallet lives.
    asio::co_spawn(executor_, synchronize(), [this, life](std::exception_ptr failure) {
      if (failure && !life.expired()) emitError(failure);
    });
  }

  // Brings subscriptions and coins in line with the tracked addresses, then
  // emits the balances. A newer synchronisation or a stop discards the result.
  asio::awaitable<void> synchronize() {
    std::weak_ptr<bool> life = alive_;
    // Each run takes a new generation. A newer run or stopTracking changes generation_, and this
    // run then drops its result at the final check.
    uint64_t generation = ++generation_;
    std::vector<std::string> addresses = tracker_.addresses();
    std::set<std::string> wanted(addresses.begin(), addresses.end());

    std::vector<std::string> stale, fresh;
    for (const auto& a : subscribed_) {
      if (!wanted.contains(a)) stale.push_back(a);
    }
    for (const auto& a : wanted) {
      if (!subscribed_.contains(a)) fresh.push_back(a);
    }
    if (!stale.empty()) {
      // Stale addresses leave subscribed_ before the request is sent, so a failed unsubscribe does
      // not keep them recorded.
      for (const auto& a : stale) subscribed_.erase(a);
      co_await rpc_->unsubscribeUtxosChanged(stale);
      if (life.expired()) co_return;
    }
    if (!fresh.empty()) {
      co_await rpc_->subscribeUtxosChanged(fresh);
      if (life.expired()) co_return;
      // Fresh addresses are recorded only after the node accepts them, so a failure leaves them to
      // be tried again on the next run.
      subscribed_.insert(fresh.begin(), fresh.end());
    }
    // The DAA subscription is made once per connection; a disconnect clears the flag.
    if (!subscribedDaa_) {
      co_await rpc_->subscribeVirtualDaaScoreChanged();
      if (life.expired()) co_return;
      subscribedDaa_ = true;
    }
    GetServerInfoResponse info = co_await rpc_->getServerInfo();
    if (life.expired()) co_return;
    // Coins are read after subscribing, so any change made after the read still arrives as a
    // notification.
    GetUtxosByAddressesResponse coins = co_await rpc_->getUtxosByAddresses(addresses);
    if (life.expired() || generation != generation_) co_return;
    // The score is set before the coins are replaced, so the emitted balances use both fresh
    // values.
    tracker_.setDaaScore(info.virtualDaaScore);
    tracker_.reset(coins.entries);
    emitBalances();
  }

  asio::any_io_executor executor_;
  WalletOptions options_;
  wallet::WalletStore store_;
  wallet::BalanceTracker tracker_;
  WalletEventListener listener_;
  // Addresses the node sends UTXO changes for on the current connection.
  std::set<std::string> subscribed_;
  bool subscribedDaa_ = false;
  bool started_ = false;
  // Counts synchronisation runs and stops; a run keeps its result only if no newer count has
  // appeared.
  uint64_t generation_ = 0;
  // Background work holds a weak reference and stops once the wallet is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Last member: destroyed first, so no client callback outlives the rest.
  std::unique_ptr<RpcClient> rpc_;
};

}  // namespace

// Hands the executor and options to SdkWallet, whose constructor throws when no data folder is
// given.
std::unique_ptr<Wallet> Wallet::create(boost::asio::any_io_executor executor, WalletOptions options) {
  return std::make_unique<SdkWallet>(std::move(executor), std::move(options));
}

}  // namespace tavro::sdk
