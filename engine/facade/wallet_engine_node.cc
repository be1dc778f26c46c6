// Which node the engine uses, how an opened wallet connects to it, and how
// the engine follows the node's state afterwards.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "engine/facade/engine_status_poll_steps.h"
#include "engine/node/network_check.h"
#include "engine/node/node_calls.h"
#include "engine/support/with_timeout.h"
#include "engine/wallet_engine.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine {
namespace {

namespace asio = boost::asio;

// How long connecting waits for the node to say which network it serves; a
// node that does not say in time is checked again by the status poll.
constexpr std::chrono::milliseconds kNetworkCheckTimeout{8000};

// The node's server info, or none when it does not answer in time. Touches
// nothing of the engine.
asio::awaitable<std::optional<sdk::GetServerInfoResponse>> askServerInfo(std::shared_ptr<sdk::Wallet> wallet) {
  try {
    co_return co_await withTimeout(serverInfoVia(std::move(wallet)), kNetworkCheckTimeout, "server-info");
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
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
  state_.nodeRefusal.reset();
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
  state_.nodeRefusal.reset();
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
    std::optional<sdk::GetServerInfoResponse> info = co_await askServerInfo(wallet);
    if (stale()) co_return;
    if (info && refuseForeignNode(*wallet, *info)) co_return;
    state_.conn = ConnectionState::Connected;
    emit();
    co_await wallet->start();
    if (stale()) co_return;
    state_.scanning = true;
    emit();
    statusPoll_.start();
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

bool WalletEngine::refuseForeignNode(sdk::Wallet& wallet, const sdk::GetServerInfoResponse& info) {
  std::optional<std::string> refusal = networkMismatch(state_.networkId, info.networkId);
  if (!refusal) return false;
  if (state_.nodeRefusal != refusal) {
    log(LogLevel::Warning, "[wallet] refused a node of network " + info.networkId + " (set to " + state_.networkId + ")");
  }
  state_.nodeRefusal = std::move(refusal);
  wallet.rpc().disconnect();
  state_.conn = ConnectionState::Disconnected;
  state_.synced = false;
  state_.scanning = false;
  emit();
  return true;
}

void WalletEngine::endNodeSession() {
  statusPoll_.stop();
  ++nodeSession_;
}

void WalletEngine::scheduleScanDone() {
  scanDoneTimer_.arm(kScanDoneDelay, [this] {
    state_.scanning = false;
    emit();
  });
}

asio::awaitable<bool> EngineStatusPollSteps::connectIfDropped() {
  std::shared_ptr<sdk::Wallet> wallet = engine_.state_.wallet;
  if (!wallet) co_return false;
  if (wallet->rpc().isConnected()) co_return true;
  // A node of another network is not dialled again until the node or the
  // wallet changes.
  if (engine_.state_.nodeRefusal) co_return false;
  if (engine_.reconnector_.running()) co_return false;
  // Nothing of the engine is touched after this wait: it may be gone.
  co_await engine_.reconnector_.attempt(wallet);
  co_return true;
}

asio::awaitable<sdk::GetServerInfoResponse> EngineStatusPollSteps::serverInfo() {
  return serverInfoVia(engine_.state_.wallet);
}

asio::awaitable<void> EngineStatusPollSteps::nodeAnswered(sdk::GetServerInfoResponse info) {
  EngineState& state = engine_.state_;
  if (state.wallet && engine_.refuseForeignNode(*state.wallet, info)) co_return;
  state.synced = info.isSynced;
  state.nodeDaa = info.virtualDaaScore;
  state.hasUtxoIndex = info.hasUtxoIndex;
  state.conn = ConnectionState::Connected;
  engine_.emit();
  if (!engine_.submissions_.lost().empty()) {
    asio::co_spawn(engine_.executor_, engine_.submissions_.resolve(), asio::detached);
  }
  asio::co_spawn(engine_.executor_, engine_.activity_.recheckRecentSends(), asio::detached);
  co_await engine_.refreshBalanceFromUtxos();
}

void EngineStatusPollSteps::nodeStalled() {
  if (engine_.state_.conn != ConnectionState::Connected) return;
  engine_.state_.conn = ConnectionState::Disconnected;
  engine_.emit();
}

}  // namespace tavro::engine
