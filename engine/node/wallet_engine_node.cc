// Which node the engine uses, how an opened wallet connects to it, and how
// the engine follows the node's state afterwards.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "engine/support/engine_error.h"
#include "engine/wallet_engine.h"
#include "engine/support/with_timeout.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine {
namespace {

namespace asio = boost::asio;

// A node that does not answer a poll tick within this time counts as not
// connected until it answers again.
constexpr std::chrono::milliseconds kStatusPollTimeout{8000};

boost::asio::awaitable<sdk::GetServerInfoResponse> serverInfoVia(std::shared_ptr<sdk::Wallet> wallet) {
  co_return co_await wallet->rpc().getServerInfo();
}

std::string messageOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
  }
  return "";
}

}  // namespace

boost::asio::awaitable<void> WalletEngine::setNode(NodeSettings settings) {
  requireSdk();
  std::string endpoint = settings.endpoint();
  if (state_.wallet && state_.walletEndpoint == endpoint && !isOpen()) {
    state_.networkId = settings.networkId;
    state_.nodeSettings = std::move(settings);
    co_return;
  }
  if (isOpen()) co_await lock();
  state_.networkId = settings.networkId;
  state_.nodeSettings = settings;
  state_.wallet.reset();
  buildWallet(settings);
  emit();
}

boost::asio::awaitable<void> WalletEngine::connectActivateScan(std::string accountId) {
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  if (!wallet) co_return;
  std::weak_ptr<bool> alive = alive_;
  const uint64_t session = ++nodeSession_;
  // A lock, a node change or a newer open while we waited makes this run
  // stale: its results would describe a session that has ended.
  auto stale = [&] { return alive.expired() || session != nodeSession_ || state_.wallet != wallet; };

  state_.activateError.reset();
  std::vector<std::string> accountIds{accountId};
  std::exception_ptr activationFailure;
  try {
    co_await wallet->accountsActivate(std::move(accountIds));
  } catch (...) {
    activationFailure = std::current_exception();
  }
  if (stale()) co_return;
  if (activationFailure) {
    state_.activateError = messageOf(activationFailure);
    emit();
  }

  std::exception_ptr connectionFailure;
  try {
    co_await wallet->connect(true);
    if (stale()) co_return;
    state_.conn = ConnectionState::Connected;
    emit();
    co_await wallet->start();
    if (stale()) co_return;
    state_.scanning = true;
    emit();
    startStatusPoll();
    scheduleScanDone();
    scheduleBalanceFallback();
  } catch (...) {
    connectionFailure = std::current_exception();
  }
  if (!connectionFailure || stale()) co_return;
  if (state_.conn != ConnectionState::Connected) state_.conn = ConnectionState::Disconnected;
  state_.scanning = false;
  emit();
  scheduleBalanceFallback();
}

void WalletEngine::startStatusPoll() {
  ++pollGeneration_;
  cancelTimer(pollTimer_);
  pollTimer_ = std::make_unique<asio::steady_timer>(executor_);
  asio::co_spawn(executor_, runStatusPoll(pollGeneration_), asio::detached);
}

void WalletEngine::stopStatusPoll() {
  ++pollGeneration_;
  ++nodeSession_;
  cancelTimer(pollTimer_);
}

boost::asio::awaitable<void> WalletEngine::runStatusPoll(uint64_t generation) {
  std::weak_ptr<bool> alive = alive_;
  while (true) {
    if (alive.expired() || generation != pollGeneration_ || !pollTimer_) co_return;
    asio::co_spawn(executor_, statusPollTick(generation), asio::detached);
    pollTimer_->expires_after(kStatusPollInterval);
    boost::system::error_code cancelled;
    co_await pollTimer_->async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
    // The timer may be gone: check before touching the engine again.
    if (cancelled) co_return;
  }
}

boost::asio::awaitable<void> WalletEngine::statusPollTick(uint64_t generation) {
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  if (!wallet) co_return;
  std::weak_ptr<bool> alive = alive_;
  auto stale = [&] { return alive.expired() || generation != pollGeneration_; };
  try {
    // The SDK wallet does not reconnect by itself; the poll brings a dropped
    // connection back, so the next answer can report "connected" again.
    if (!wallet->rpc().isConnected()) {
      if (reconnecting_) co_return;
      co_await reconnectDroppedWallet(wallet);
      if (stale()) co_return;
    }
    sdk::GetServerInfoResponse info =
        co_await withTimeout(serverInfoVia(wallet), kStatusPollTimeout, "getServerInfo");
    if (stale()) co_return;
    state_.synced = info.isSynced;
    state_.nodeDaa = info.virtualDaaScore;
    state_.hasUtxoIndex = info.hasUtxoIndex;
    if (state_.conn != ConnectionState::Connected) state_.conn = ConnectionState::Connected;
    emit();
    if (!state_.lostSubmissions.empty()) asio::co_spawn(executor_, resolveLostSubmissions(), asio::detached);
    co_await refreshBalanceFromUtxos();
  } catch (const std::exception& failure) {
    // A failed tick changes nothing, except that a node that stopped
    // answering shows as not connected; the next tick asks again.
    if (kindOf(failure) == ErrorKind::Timeout && !stale() && state_.conn == ConnectionState::Connected) {
      state_.conn = ConnectionState::Disconnected;
      emit();
    }
  }
}

boost::asio::awaitable<void> WalletEngine::reconnectDroppedWallet(std::shared_ptr<sdk::Wallet> wallet) {
  std::weak_ptr<bool> alive = alive_;
  reconnecting_ = true;
  std::exception_ptr failure;
  try {
    co_await wallet->connect(true);
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.expired()) co_return;
  reconnecting_ = false;
  if (failure) std::rethrow_exception(failure);
}

void WalletEngine::scheduleScanDone() {
  cancelTimer(scanTimer_);
  scanTimer_ = std::make_unique<asio::steady_timer>(executor_, kScanDoneDelay);
  const uint64_t generation = ++scanGeneration_;
  std::weak_ptr<bool> alive = alive_;
  scanTimer_->async_wait([this, alive, generation](const boost::system::error_code& error) {
    // A re-arm or lock may come after the timer fired but before this runs.
    if (error || alive.expired() || generation != scanGeneration_ || !scanTimer_) return;
    state_.scanning = false;
    emit();
  });
}

}  // namespace tavro::engine
