// Sending: the fee estimate, the payment, and the build-sign-submit core
// shared with consolidation.
#include <chrono>
#include <memory>

#include "engine/transaction_stage.h"
#include "engine/tx_in_flight_guard.h"
#include "engine/wallet_engine.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine {
namespace {

constexpr char kWalletLocked[] = "Wallet is locked.";
constexpr char kNoSpendableCoins[] = "No spendable UTXOs found.";
constexpr char kNoChangeAddress[] = "No change address available.";

// Owns the wallet so the call may outlive a submission that timed out.
boost::asio::awaitable<sdk::SubmitTransactionResponse> submitOn(std::shared_ptr<sdk::Wallet> wallet,
                                                                 sdk::SubmitTransactionRequest request) {
  co_return co_await wallet->rpc().submitTransaction(std::move(request));
}

// Wall-clock milliseconds since the Unix epoch, stamped on the outgoing activity that sendManual
// records.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Change goes to the receive address when one is set, else to the first account address; with
// neither, estimate and sendManual stop with kNoChangeAddress.
std::optional<std::string> WalletEngine::changeAddress() const {
  if (state_.receiveAddress) return state_.receiveAddress;
  if (!state_.accountAddresses.empty()) return state_.accountAddresses.front();
  return std::nullopt;
}

// Needs only an unlocked wallet and account, not a connected or synced node, and prices the
// payment over every fetched coin; an empty coin list fails before the change address is looked
// at.
boost::asio::awaitable<FeeEstimate> WalletEngine::estimate(std::string destination, Tavi amount, Tavi priorityFee) {
  if (!state_.wallet || !state_.accountId) throw Error(kWalletLocked);
  std::vector<CoinRecord> coins = co_await fetchEntries(false);
  if (coins.empty()) throw Error(kNoSpendableCoins);
  std::optional<std::string> change = changeAddress();
  if (!change) throw Error(kNoChangeAddress);
  co_return estimatePayment(coins, *change, destination, amount, priorityFee, state_.networkId);
}

boost::asio::awaitable<std::vector<std::string>> WalletEngine::send(std::string destination, Tavi amount,
                                                                    Tavi priorityFee) {
  // Takes the secret from requireSigningSecret and passes it, with the other arguments unchanged,
  // to sendManual.
  co_return co_await sendManual(requireSigningSecret(), std::move(destination), amount, priorityFee);
}

boost::asio::awaitable<std::vector<std::string>> WalletEngine::sendManual(const std::string& secret,
                                                                          std::string destination, Tavi amount,
                                                                          Tavi priorityFee) {
  // Cheap checks come first, in this order: wallet and account, a connected and synced node, a
  // valid destination, then no other transaction in flight; each fails with its own message before
  // any key derivation or coin fetch.
  if (!state_.wallet || !state_.accountId) throw Error(kWalletLocked);
  if (state_.conn != ConnectionState::Connected || !state_.synced) throw Error(kConnectSyncedNode);
  if (!validateAddress(destination)) throw Error("Invalid destination address.");
  if (state_.txInFlight) throw Error(kTransactionInProgress);

  TxInFlightGuard inFlight(*this);
  // Keys are derived and put through assertDerivationMatches before coins are read, so a
  // mismatching secret fails without a node round trip.
  SigningKeyMap keys = deriveKeyMap(secret);
  assertDerivationMatches(keys);
  std::vector<CoinRecord> coins = co_await fetchEntries(false);
  if (coins.empty()) throw Error(kNoSpendableCoins);
  // Only the leading coins that transactionInputs would spend are checked for keys: with 10 coins
  // of which it selects 3, coins 0 to 2 are checked.
  assertEntriesCovered(std::vector<CoinRecord>(coins.begin(), coins.begin() + transactionInputs(coins).size()), keys);
  std::optional<std::string> change = changeAddress();
  if (!change) throw Error(kNoChangeAddress);
  std::vector<sdk::PaymentOutput> payment{{destination, amount}};
  std::string txid = co_await buildSignSubmitSync(std::move(coins), *change, std::move(payment), keys, priorityFee);
  // The recorded amount is the payment alone, without the priority fee.
  recordLocalActivity({txid, "outgoing", "out", amount, nowMs(), state_.receiveAddress});
  co_return std::vector<std::string>{txid};
}

boost::asio::awaitable<std::string> WalletEngine::buildSignSubmitSync(std::vector<CoinRecord> coins,
                                                                      std::string changeAddress,
                                                                      std::vector<sdk::PaymentOutput> outputs,
                                                                      const SigningKeyMap& keys, Tavi priorityFee) {
  sdk::SubmitTransactionRequest request;
  request.transaction =
      buildSignedTransaction(coins, changeAddress, outputs, keys.keys(), priorityFee, state_.networkId);
  // A local copy of the wallet pointer keeps the wallet alive through the await even if setNode
  // resets state_.wallet meanwhile.
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  if (!wallet) throw Error(stageMessage("submit", kWalletLocked));
  sdk::SubmitTransactionResponse answer =
      co_await stage("submit", submitOn(std::move(wallet), std::move(request)), SUBMIT_TIMEOUT_MS);
  // A default-constructed id from the node becomes an empty string rather than a hex text.
  if (answer.transactionId == sdk::Hash32{}) co_return std::string();
  co_return sdk::toHex(answer.transactionId);
}

boost::asio::awaitable<nlohmann::json> WalletEngine::feeRate() {
  if (!state_.wallet) throw Error("Wallet not ready.");
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  co_return co_await wallet->feeRateEstimate();
}

}  // namespace tavro::engine
