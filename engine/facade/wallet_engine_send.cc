// Sending: the fee estimate and the payment.
#include <chrono>
#include <memory>

#include "engine/spend/transaction_stage.h"
#include "engine/facade/tx_in_flight_guard.h"
#include "engine/support/messages.h"
#include "engine/support/wall_clock.h"
#include "engine/wallet_engine.h"
#include "sdk/error.h"

namespace tavro::engine {
// Prefers the active receive address, then the first account address; with neither, estimate and
// prepareSpend stop with an error.
std::optional<std::string> WalletEngine::changeAddress() const {
  if (state_.receiveAddress) return state_.receiveAddress;
  if (!state_.accountAddresses.empty()) return state_.accountAddresses.front();
  return std::nullopt;
}

// Needs only a wallet and an active account. Unlike send, it does not check the node connection,
// sync state, signing secret or a running spend, so estimates work while sending is blocked.
boost::asio::awaitable<FeeEstimate> WalletEngine::estimate(std::string destination, Tavi amount, Tavi priorityFee) {
  if (!state_.wallet || !state_.accountId) throw EngineError(kWalletLocked);
  std::vector<CoinRecord> coins = co_await fetchEntries(false);
  if (coins.empty()) throw EngineError(kNoSpendableCoins);
  std::optional<std::string> change = changeAddress();
  if (!change) throw EngineError(kNoChangeAddress);
  co_return estimatePayment(coins, *change, destination, amount, priorityFee, state_.networkId);
}

// The checks run in order: spend readiness, destination address, then no running spend. The guard
// is taken only after all three pass. The result always holds exactly one txid, the one returned
// by submit.
boost::asio::awaitable<std::vector<std::string>> WalletEngine::send(std::string destination, Tavi amount,
                                                                    Tavi priorityFee, std::optional<Tavi> feeCap) {
  requireSpendReady();
  if (!validateAddress(destination)) throw EngineError(kInvalidDestination);
  requireNoSpendRunning();

  TxInFlightGuard inFlight(*this);
  // withCoins true makes prepareSpend fetch and key-check the coins, so an empty coin set throws
  // kNoSpendableCoins before anything is signed.
  SpendPlan plan = co_await prepareSpend(/*withCoins=*/true);
  std::vector<sdk::PaymentOutput> payment{{destination, amount}};
  sdk::Transaction signedTx = buildSignedTransaction(plan.coins, plan.changeAddress, payment, plan.keys.keys(),
                                                     priorityFee, state_.networkId, feeCap);
  // Named arguments: GCC 12 destroys temporaries of a co_await expression twice.
  std::vector<std::string> inputAddresses = activeAddresses();
  ActivityEntry record{"", "outgoing", "out", amount, nowMs(), state_.receiveAddress};
  std::string txid = co_await submissions_.submit(std::move(signedTx), std::move(inputAddresses), std::move(record), std::nullopt);
  co_return std::vector<std::string>{txid};
}

boost::asio::awaitable<nlohmann::json> WalletEngine::feeRate() {
  // A local copy of the shared pointer keeps the wallet alive across the await, even if
  // state_.wallet is replaced meanwhile.
  if (!state_.wallet) throw EngineError(kWalletNotReady);
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  co_return co_await wallet->feeRateEstimate();
}

}  // namespace tavro::engine
