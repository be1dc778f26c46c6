/*
 * Runs a consolidation in rounds: each round fetches the mature coins, cuts them into chunks
 * trimmed to the run and fee limits, submits them through a few concurrent workers, and then polls
 * until the spent outpoints are gone before the next round begins. All progress lives in the
 * shared ConsolidateRun record, which the rounds and the workers update and publish through
 * steps_.emit(). stopRequested is checked between steps, so a stop ends the run at the next check.
 * Everything external (coins, submission, sleeping and the clock) goes through ConsolidateSteps.
 * run() owns the loop and records any exception as the "failed" phase before rethrowing it as an
 * EngineError.
 */
#include "engine/spend/consolidate_run.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <memory>

#include "engine/coins/maturity.h"
#include "engine/spend/consolidation_plan.h"
#include "engine/spend/payment_transaction.h"
#include "engine/support/messages.h"
#include "sdk/error.h"

namespace tavro::engine {
namespace {

std::string maturityRetryNote(int round) {
  return "Node requires older inputs, waiting a bit longer (retrying round " + std::to_string(round) + ").";
}

// Counts running workers and wakes the waiting round when the last ends.
struct WorkerGroup {
  // The timer never expires on its own, so async_wait returns only when the last worker cancels
  // it.
  explicit WorkerGroup(const boost::asio::any_io_executor& executor) : allDone(executor) {
    allDone.expires_at(boost::asio::steady_timer::time_point::max());
  }
  size_t running = 0;
  boost::asio::steady_timer allDone;
};

}  // namespace

ConsolidateRunner::ConsolidateRunner(ConsolidateRun& run, ConsolidateSteps& steps, std::optional<Tavi> feeLimit,
                                     ConsolidateProgressCallback progress)
    : run_(run), steps_(steps), feeLimit_(feeLimit), progress_(std::move(progress)) {}

boost::asio::awaitable<std::vector<std::string>> ConsolidateRunner::run() {
  std::string failure;
  bool failed = false;
  ErrorKind failureKind = ErrorKind::Failed;
  try {
    // A maturity retry reruns the same round number, so retries don't count against
    // MAX_CONSOLIDATE_ROUNDS; only escalateMaturity's answer ends them.
    for (int round = 1; round <= MAX_CONSOLIDATE_ROUNDS;) {
      bool repeat = false;
      if (!co_await runRound(round, repeat)) break;
      if (!repeat) ++round;
    }
  } catch (const std::exception& error) {
    failed = true;
    failure = error.what();
    failureKind = kindOf(error);
  }
  // running is cleared on every path, failure included, before the phase is set.
  run_.running = false;
  if (failed) {
    run_.phase = "failed";
    run_.lastError = failure;
    // The error kind is kept, and lastError holds the same text.
    throw EngineError(failureKind, failure);
  }
  // A "stopped" phase already set by stopWith or a round is kept; otherwise the stop request
  // decides between stopped and done.
  if (run_.phase != "stopped") run_.phase = run_.stopRequested ? "stopped" : "done";
  co_return run_.txids;
}

void ConsolidateRunner::stopWith(const std::string& note) {
  run_.lastError = note;
  run_.phase = "stopped";
}

boost::asio::awaitable<bool> ConsolidateRunner::runRound(int round, bool& repeat) {
  if (run_.stopRequested) {
    run_.phase = "stopped";
    co_return false;
  }
  // If the receive address changed since the run started, the active account is different, and the
  // run throws rather than spend from it.
  if (!steps_.sameReceiveAddress()) throw EngineError(kAccountChangedWhileConsolidating);
  run_.round = round;
  run_.phase = "building";
  steps_.emit();

  std::vector<CoinRecord> coins = co_await steps_.fetchMatureCoins();
  // startCount is taken only in round 1; later rounds update only remaining.
  if (round == 1) run_.startCount = coins.size();
  run_.remaining = coins.size();
  run_.roundsEstimate = estimateRounds(coins.size());
  steps_.emit();
  // With fewer than 2 coins nothing can be merged: in round 1 that is an error, later it is a
  // normal end.
  if (coins.size() < 2) {
    if (round == 1) throw EngineError(kNothingToConsolidate);
    co_return false;
  }

  std::vector<ChunkRange> ranges = chunkRanges(coins.size());
  if (ranges.empty()) co_return false;
  // Trims by the transactions already submitted in this run; an empty result means the run's limit
  // is reached.
  ranges.resize(chunksWithinRunLimit(ranges.size(), run_.txsSubmitted));
  if (ranges.empty()) {
    stopWith(RUN_TX_LIMIT_MESSAGE);
    co_return false;
  }
  if (feeLimit_) {
    // The fee limit counts the fee already paid, which grows by TAVRO_MIN_FEE for each transaction
    // submitted.
    ranges.resize(chunksWithinFeeLimit(ranges.size(), *feeLimit_, run_.feePaidTavi));
    if (ranges.empty()) {
      stopWith(kFeeLimitMessage);
      co_return false;
    }
  }
  std::vector<std::vector<CoinRecord>> chunks;
  chunks.reserve(ranges.size());
  for (const ChunkRange& range : ranges) {
    auto first = coins.begin() + static_cast<std::ptrdiff_t>(range.begin);
    chunks.emplace_back(first, first + static_cast<std::ptrdiff_t>(range.size));
    // Every chunk is checked before any of them is submitted.
    steps_.assertCovered(chunks.back());
  }

  run_.phase = "submitting";
  steps_.emit();
  RoundResult result = co_await submitChunks(std::move(chunks));
  // The txids are appended before the possible throw below, so the run record keeps the
  // transactions sent before an unknown outcome.
  run_.txids.insert(run_.txids.end(), result.txids.begin(), result.txids.end());
  // Another round would read the lost transaction's coins as unspent and
  // spend them again; the run ends and new spends wait for the node's word.
  if (result.outcomeUnknown) throw EngineError(ErrorKind::OutcomeUnknown, *result.outcomeUnknown);

  if (result.txids.empty()) {
    if (run_.stopRequested) {
      run_.phase = "stopped";
      co_return false;
    }
    // Only when no transaction went through: escalateMaturity decides whether another try is worth
    // it, and repeat keeps the round number.
    if (result.firstMaturityRejection && steps_.escalateMaturity(*result.firstMaturityRejection)) {
      run_.lastError = maturityRetryNote(round);
      steps_.emit();
      co_await steps_.sleep(kMaturityRetryPause);
      repeat = true;
      co_return true;
    }
    // The first real failure's text is preferred to the generic message.
    throw EngineError(kNothingSubmitted.kind, result.firstFailure.value_or(kNothingSubmitted.text));
  }

  // Reports the run's submitted count, the last txid to finish in this round, and the coin count
  // fetched at the start of the round.
  if (progress_) progress_({run_.txsSubmitted, result.txids.back(), coins.size()});
  if (run_.stopRequested) {
    run_.phase = "stopped";
    co_return false;
  }

  run_.phase = "waiting";
  steps_.emit();
  const uint64_t left = co_await waitForRound(result.spent);
  run_.remaining = left;
  steps_.emit();
  if (left < 2) co_return false;
  if (run_.txsSubmitted >= MAX_CONSOLIDATE_TXS) {
    stopWith(RUN_TX_LIMIT_MESSAGE);
    co_return false;
  }
  co_return true;
}

boost::asio::awaitable<ConsolidateRunner::RoundResult> ConsolidateRunner::submitChunks(
    std::vector<std::vector<CoinRecord>> chunks) {
  RoundResult result;
  // Workers share `next`, `chunks` and `result` by reference; those outlive the workers because
  // this coroutine waits for all of them before returning.
  size_t next = 0;
  auto executor = co_await boost::asio::this_coro::executor;
  auto group = std::make_shared<WorkerGroup>(executor);
  // At most SUBMIT_CONCURRENCY workers, and fewer when there are fewer chunks; ranges was
  // non-empty, so there is at least one.
  const size_t workers = std::min(SUBMIT_CONCURRENCY, chunks.size());
  group->running = workers;
  for (size_t i = 0; i < workers; ++i) {
    // The completion handler ignores the exception pointer; each worker catches its own submit
    // failures.
    boost::asio::co_spawn(executor, submitWorker(chunks, next, result), [group](std::exception_ptr) {
      if (--group->running == 0) group->allDone.cancel();
    });
  }
  // running is checked before each wait; the cancellation error code is ignored because cancelling
  // is the normal wake-up.
  while (group->running > 0) {
    boost::system::error_code ignored;
    co_await group->allDone.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
  }
  co_return result;
}

boost::asio::awaitable<void> ConsolidateRunner::submitWorker(std::vector<std::vector<CoinRecord>>& chunks,
                                                             size_t& next, RoundResult& result) {
  auto executor = co_await boost::asio::this_coro::executor;
  // A worker stops taking chunks after a stop request or once any outcome is unknown; chunks
  // already being submitted still finish.
  while (!run_.stopRequested && !result.outcomeUnknown && next < chunks.size()) {
    // next is advanced before the first suspension, so no two workers take the same chunk.
    std::vector<CoinRecord>& chunk = chunks[next++];
    // Yields once, so the other workers get their turn before this one submits.
    co_await boost::asio::post(executor, boost::asio::use_awaitable);
    std::string failure;
    try {
      std::string txid = co_await steps_.submitChunk(chunk);
      result.txids.push_back(txid);
      for (const CoinRecord& coin : chunk) result.spent.insert(outpointKey(coin));
      run_.txsSubmitted += 1;
      // The fee counted is TAVRO_MIN_FEE per transaction, whatever the transaction itself paid.
      run_.feePaidTavi += TAVRO_MIN_FEE;
    } catch (const std::exception& error) {
      failure = error.what();
      run_.txsFailed += 1;
      if (!result.firstFailure) result.firstFailure = failure;
      // Only the first unknown outcome is kept; it also makes every worker stop taking new chunks.
      if (!result.outcomeUnknown && kindOf(error) == ErrorKind::OutcomeUnknown) result.outcomeUnknown = failure;
      if (!result.firstMaturityRejection && isMaturityRejection(failure)) result.firstMaturityRejection = failure;
      run_.lastError = failure;
    }
    steps_.emit();
  }
}

boost::asio::awaitable<uint64_t> ConsolidateRunner::waitForRound(const std::set<std::string>& spent,
                                                                 std::chrono::milliseconds timeout) {
  const auto deadline = steps_.now() + timeout;
  std::chrono::milliseconds interval = kRoundWaitFirstInterval;
  std::set<std::string> present = co_await steps_.fetchOutpointKeys();
  for (;;) {
    run_.remaining = present.size();
    steps_.emit();
    if (run_.stopRequested) co_return present.size();
    // The round is finished once none of this round's spent outpoints is still listed.
    bool anyLeft = std::any_of(spent.begin(), spent.end(), [&](const std::string& key) { return present.count(key); });
    if (!anyLeft) break;
    if (steps_.now() >= deadline) throw EngineError(kRoundTimeout);
    co_await steps_.sleep(interval);
    // The wait grows by half each time up to the maximum: 1000 ms becomes 1500, then 2250.
    interval = std::min(kRoundWaitMaxInterval, std::chrono::milliseconds(interval.count() * 3 / 2));
    present = co_await steps_.fetchOutpointKeys();
  }
  // The maturity wait runs only after every spent outpoint is gone; a stop request returns earlier
  // and skips it.
  co_await steps_.waitForMaturity();
  co_return present.size();
}

}  // namespace tavro::engine
