// Locking: ends the wallet's session (every per-wallet field and secret) and
// closes the connection.
#include "engine/support/with_timeout.h"
#include "engine/wallet_engine.h"
#include "sdk/cipher.h"

namespace tavro::engine {
namespace {

// stop() waits for the node to drop the wallet's subscriptions; a node that
// has stopped answering must not keep the wallet locked half-way.
constexpr std::chrono::milliseconds kStopWait{5000};

boost::asio::awaitable<void> stopWallet(std::shared_ptr<sdk::Wallet> wallet) { co_await wallet->stop(); }

}  // namespace

boost::asio::awaitable<void> WalletEngine::lock() {
  if (state_.consolidateRun && state_.consolidateRun->running) {
    state_.consolidateRun->stopRequested = true;
    emit();
    for (int check = 0; check < kLockWaitChecks; ++check) {
      if (!state_.consolidateRun || !state_.consolidateRun->running) break;
      co_await deps_.sleep(kLockWaitInterval);
    }
  }

  endNodeSession();
  scanDoneTimer_.cancel();
  balanceFallbackTimer_.cancel();

  state_.session().end();
  submissions_.endSession();
  sdk::clearKeyCache();  // password-derived keys of the stored phrase copies
  state_.conn = ConnectionState::Disconnected;
  state_.synced = false;
  state_.scanning = false;
  state_.nodeDaa.reset();
  state_.hasUtxoIndex.reset();
  emit();

  // Keep the wallet alive across the waits even if setNode replaces it.
  if (std::shared_ptr<sdk::Wallet> wallet = state_.wallet) {
    try {
      co_await withTimeout(stopWallet(wallet), kStopWait, "stop");
    } catch (const std::exception&) {
    }
    try {
      co_await wallet->disconnect();
    } catch (const std::exception&) {
    }
  }
}

}  // namespace tavro::engine
