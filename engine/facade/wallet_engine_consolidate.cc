// Consolidation: the run's start and end around the rounds of
// consolidate_run.h, and what those rounds ask of the engine.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <algorithm>
#include <exception>
#include <memory>

#include "engine/node/node_calls.h"
#include "engine/spend/payment_transaction.h"
#include "engine/spend/transaction_stage.h"
#include "engine/facade/tx_in_flight_guard.h"
#include "engine/support/messages.h"
#include "engine/support/wall_clock.h"
#include "engine/support/with_timeout.h"
#include "engine/wallet_engine.h"
#include "sdk/error.h"
#include "sdk/rpc/rpc_client.h"
#include "sdk/transaction.h"

namespace tavro::engine {
namespace {

constexpr std::chrono::milliseconds kMaturityWaitLimit{180000};
constexpr std::chrono::milliseconds kMaturityCheckInterval{2000};
// A node that stops answering must not hold the run (and txInFlight) forever.
constexpr std::chrono::milliseconds kServerInfoTimeout{10000};
// How long a round waits for the node to account for a submission whose
// answer was lost before the run ends with the outcome unknown.
constexpr std::chrono::milliseconds kLateOutcomeLimit{60000};
// How long a read of the run's coins waits for a dropped connection to come back.
constexpr std::chrono::milliseconds kReconnectLimit{10000};

bool isOutcomeUnknown(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return kindOf(error) == ErrorKind::OutcomeUnknown;
  } catch (...) {
    return false;
  }
}

}  // namespace

// The engine as a consolidation run sees it: the run's keys and change
// address, fixed at its start.
class EngineConsolidateSteps : public ConsolidateSteps {
 public:
  EngineConsolidateSteps(WalletEngine& engine, SigningKeyMap keys, std::string changeAddress,
                         std::optional<std::string> startReceiveAddress, int64_t runStartedAt)
      : engine_(engine),
        keys_(std::move(keys)),
        changeAddress_(std::move(changeAddress)),
        startReceiveAddress_(std::move(startReceiveAddress)),
        runStartedAt_(runStartedAt) {}

  bool sameReceiveAddress() override { return engine_.state_.receiveAddress == startReceiveAddress_; }

  // Never a coin this run already spent: on a block DAG its transaction can
  // leave the selected chain for a moment, which lists the coin as unspent
  // until a coming block merges the transaction again.
  boost::asio::awaitable<std::vector<CoinRecord>> fetchMatureCoins() override {
    std::vector<CoinRecord> coins = co_await readThroughDrop([this] { return engine_.fetchEntries(true); });
    std::erase_if(coins, [&](const CoinRecord& coin) { return spentByRun_.count(outpointKey(coin)) > 0; });
    co_return coins;
  }

  void assertCovered(std::span<const CoinRecord> chunk) override {
    WalletEngine::assertEntriesCovered(std::vector<CoinRecord>(chunk.begin(), chunk.end()), keys_);
  }

  // A submission whose answer was lost is asked about again until the node
  // tells (kLateOutcomeLimit at most), so the run counts what is on chain.
  boost::asio::awaitable<std::string> submitChunk(std::vector<CoinRecord> chunk) override {
    std::vector<sdk::PaymentOutput> noPayments;
    sdk::Transaction signedTx =
        buildSignedTransaction(chunk, changeAddress_, noPayments, keys_.keys(), 0, engine_.state_.networkId);
    const std::string id = sdk::transactionIdHex(signedTx);
    ActivityEntry record{"", "consolidate", "other", amountOf(chunk), nowMs(), engine_.state_.receiveAddress};
    std::vector<std::string> inputAddresses = engine_.activeAddresses();
    // No co_return inside the try: GCC 12 mishandles it in coroutines.
    std::optional<std::string> txid;
    std::exception_ptr failure;
    try {
      txid = co_await engine_.submissions_.submit(std::move(signedTx), std::move(inputAddresses), std::move(record),
                                           runStartedAt_);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!txid) {
      if (!isOutcomeUnknown(failure)) std::rethrow_exception(failure);
      std::optional<bool> accepted = co_await engine_.submissions_.awaitLateOutcome(id, kLateOutcomeLimit);
      if (!accepted) std::rethrow_exception(failure);
      if (!*accepted) throw EngineError(kLostChunkNotSent.kind, stageMessage("submit", kLostChunkNotSent.text));
      txid = id;
    }
    for (const CoinRecord& coin : chunk) spentByRun_.insert(outpointKey(coin));
    co_return *txid;
  }

  bool escalateMaturity(std::string_view rejection) override { return engine_.escalateMaturity(rejection); }

  boost::asio::awaitable<std::set<std::string>> fetchOutpointKeys() override {
    co_return co_await readThroughDrop([this] { return engine_.fetchOutpointKeys(); });
  }

  boost::asio::awaitable<void> waitForMaturity() override { co_await engine_.waitForMaturity(); }

  boost::asio::awaitable<void> sleep(std::chrono::milliseconds duration) override {
    co_await engine_.deps_.sleep(duration);
  }

  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

  void emit() override { engine_.emit(); }

 private:
  // A run of many rounds rides out one dropped connection: a read that lost
  // it (or found none) is made again once the node is back, within
  // kReconnectLimit; otherwise the first failure stands.
  template <typename Read>
  auto readThroughDrop(Read read) -> decltype(read()) {
    std::exception_ptr failure;
    try {
      co_return co_await read();
    } catch (const Error& error) {
      const std::shared_ptr<sdk::Wallet>& wallet = engine_.state_.wallet;
      if (!dynamic_cast<const ConnectionLost*>(&error) && wallet && wallet->rpc().isConnected()) throw;
      failure = std::current_exception();
    }
    if (!co_await engine_.submissions().reconnect(kReconnectLimit)) std::rethrow_exception(failure);
    co_return co_await read();
  }

  static Tavi amountOf(const std::vector<CoinRecord>& chunk) {
    Tavi sum = 0;
    for (const CoinRecord& coin : chunk) sum += coin.amount;
    return sum;
  }

  WalletEngine& engine_;
  SigningKeyMap keys_;
  std::string changeAddress_;
  std::optional<std::string> startReceiveAddress_;
  int64_t runStartedAt_;
  std::set<std::string> spentByRun_;  // outpointKey of every coin the node accepted a spend of
};

boost::asio::awaitable<std::vector<std::string>> WalletEngine::consolidate(ConsolidateProgressCallback progress,
                                                                           std::optional<Tavi> feeLimit) {
  requireSpendReady();
  requireNoSpendRunning();

  TxInFlightGuard inFlight(*this);
  SpendPlan plan = co_await prepareSpend(/*withCoins=*/false);
  ConsolidateRun fresh;
  fresh.running = true;
  fresh.startedAt = nowMs();
  EngineConsolidateSteps steps(*this, std::move(plan.keys), plan.changeAddress, state_.receiveAddress,
                               fresh.startedAt);
  state_.consolidateRun = std::move(fresh);
  submissions_.clearLateOutcomes();
  emit();

  std::exception_ptr failure;
  std::vector<std::string> txids;
  try {
    ConsolidateRunner runner(*state_.consolidateRun, steps, feeLimit, std::move(progress));
    txids = co_await runner.run();
  } catch (...) {
    failure = std::current_exception();
  }
  state_.consolidateRun->running = false;
  emit();
  boost::asio::co_spawn(executor_, refreshBalanceFromUtxos(), boost::asio::detached);
  if (failure) std::rethrow_exception(failure);
  co_return txids;
}

boost::asio::awaitable<void> WalletEngine::waitForMaturity() {
  auto stopped = [this] {
    return !state_.wallet || !state_.consolidateRun || state_.consolidateRun->stopRequested;
  };
  auto readNodeDaa = [this]() -> boost::asio::awaitable<void> {
    try {
      sdk::GetServerInfoResponse info =
          co_await withTimeout(serverInfoVia(state_.wallet), kServerInfoTimeout, "getServerInfo");
      state_.nodeDaa = info.virtualDaaScore;
    } catch (const std::exception&) {
      // keep the last known score
    }
  };
  // The round's coins are in blocks the node has now: counting from the
  // poll's older score would end the wait before they mature.
  co_await readNodeDaa();
  if (!state_.nodeDaa) {
    const auto total = std::min<std::chrono::milliseconds>(
        std::chrono::milliseconds(state_.userTxMaturity * 1000), kMaturityWaitLimit);
    for (std::chrono::milliseconds waited{0}; waited < total; waited += kMaturityCheckInterval) {
      if (stopped()) co_return;
      co_await deps_.sleep(std::min(kMaturityCheckInterval, total - waited));
    }
    co_return;
  }
  const DaaScore target = *state_.nodeDaa + state_.userTxMaturity + 2;
  const auto deadline = std::chrono::steady_clock::now() + kMaturityWaitLimit;
  for (;;) {
    if (stopped()) co_return;
    co_await readNodeDaa();
    if ((state_.nodeDaa && *state_.nodeDaa >= target) || std::chrono::steady_clock::now() >= deadline) co_return;
    co_await deps_.sleep(kMaturityCheckInterval);
  }
}

boost::asio::awaitable<ConsolidateCost> WalletEngine::estimateConsolidateCost() {
  UtxoStats stats = co_await utxoStats();
  co_return consolidateCostFor(stats.count);
}

void WalletEngine::stopConsolidate() {
  if (!isConsolidating()) return;
  state_.consolidateRun->stopRequested = true;
  emit();
}

void WalletEngine::clearConsolidateRun() {
  if (!state_.consolidateRun || state_.consolidateRun->running) return;
  state_.consolidateRun.reset();
  emit();
}

}  // namespace tavro::engine
