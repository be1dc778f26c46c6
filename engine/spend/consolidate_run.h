// The rounds of one consolidation run: count the mature coins, cut them into
// transactions of up to 80 coins, submit up to SUBMIT_CONCURRENCY of them at
// once, wait until the node shows the spent coins gone and the new ones
// mature, and go again on the fewer, larger coins; within the run's limits
// of rounds, transactions and accepted fee.
//
// The runner owns the rules and the run record's bookkeeping; everything it
// needs of the wallet (coins, signing and submitting, the node's view, time)
// comes through ConsolidateSteps, so the rules can be exercised without a
// node. Runs on one executor that does not run handlers concurrently; the
// record is only changed between waits.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/coins/coin_record.h"
#include "sdk/types.h"

namespace tavro::engine {

using sdk::Tavi;

// The current or last consolidation run (ConsolidateRunner drives it).
struct ConsolidateRun {
  bool running = false;        // from the start until it ends in any way
  bool stopRequested = false;  // set by stopConsolidate (and lock)
  int round = 0;               // current round, from 1
  int roundsEstimate = 1;      // estimateRounds of the current round's coins
  uint64_t startCount = 0;     // mature coins counted in round 1
  uint64_t remaining = 0;      // coins on the address as last counted
  uint64_t txsSubmitted = 0;   // accepted by the node in this run
  uint64_t txsFailed = 0;      // submissions that failed in this run
  std::vector<std::string> txids;  // accepted ids, round by round, in order of acceptance
  Tavi feePaidTavi = 0;        // TAVRO_MIN_FEE per accepted transaction
  int64_t startedAt = 0;       // ms since the epoch
  std::optional<std::string> lastError;  // the last failure or note
  // "building", "submitting", "waiting", "done", "stopped" or "failed".
  std::string phase = "building";
};

// Longest wait for a round's spent coins to disappear.
inline constexpr std::chrono::milliseconds kRoundWaitTimeout{600000};
// Checks of a round's coins start 2.5 s apart and grow by half up to 10 s.
inline constexpr std::chrono::milliseconds kRoundWaitFirstInterval{2500};
inline constexpr std::chrono::milliseconds kRoundWaitMaxInterval{10000};
// Pause before repeating a round the node refused for immature inputs.
inline constexpr std::chrono::milliseconds kMaturityRetryPause{5000};

// Passed to the progress callback after each round's submissions.
struct ConsolidateProgress {
  uint64_t batch = 0;       // txsSubmitted so far
  std::string txid;         // the round's last accepted id
  uint64_t remaining = 0;   // coins counted at the start of the round
};
using ConsolidateProgressCallback = std::function<void(const ConsolidateProgress&)>;

// What a run needs of the wallet.
class ConsolidateSteps {
 public:
  virtual ~ConsolidateSteps() = default;

  // False once the active receive address is not the one of the run's start.
  virtual bool sameReceiveAddress() = 0;
  // The mature coins of the active address, largest first (strict read).
  virtual boost::asio::awaitable<std::vector<CoinRecord>> fetchMatureCoins() = 0;
  // Throws when a coin has no derivable signing key.
  virtual void assertCovered(std::span<const CoinRecord> chunk) = 0;
  // Builds, signs and submits one transaction sending the chunk's value,
  // less the fee, back to the change address, recording it in the activity
  // list (with the chunk's value) as it goes; returns its id once accepted.
  // When the answer was lost it keeps asking the node for a while; throws
  // kind outcome_unknown when the node still has not told.
  virtual boost::asio::awaitable<std::string> submitChunk(std::vector<CoinRecord> chunk) = 0;
  // Raises the maturity a rejection is about; false when at its bound.
  virtual bool escalateMaturity(std::string_view rejection) = 0;
  // outpointKey of every coin of the active address.
  virtual boost::asio::awaitable<std::set<std::string>> fetchOutpointKeys() = 0;
  // Waits until the new coins are old enough to spend (or a stop).
  virtual boost::asio::awaitable<void> waitForMaturity() = 0;
  virtual boost::asio::awaitable<void> sleep(std::chrono::milliseconds duration) = 0;
  virtual std::chrono::steady_clock::time_point now() = 0;
  // Tells the watchers that the run record changed.
  virtual void emit() = 0;
};

class ConsolidateRunner {
 public:
  // `run` must be freshly started (running, phase "building") and outlive
  // the runner; no fee limit means none.
  ConsolidateRunner(ConsolidateRun& run, ConsolidateSteps& steps, std::optional<Tavi> feeLimit,
                    ConsolidateProgressCallback progress);

  // The rounds, up to MAX_CONSOLIDATE_ROUNDS. Returns the run's accepted ids
  // with the phase "done" or "stopped". On a failure sets the phase "failed"
  // and lastError to its message, and rethrows it. Either way `running` is
  // false afterwards.
  boost::asio::awaitable<std::vector<std::string>> run();

  struct RoundResult {
    std::vector<std::string> txids;         // in order of acceptance
    std::set<std::string> spent;            // outpointKeys of accepted chunks
    std::optional<std::string> firstMaturityRejection;
    std::optional<std::string> firstFailure;
    // The first submission whose outcome the node has not told: it may
    // still reach the chain while its coins look unspent.
    std::optional<std::string> outcomeUnknown;
  };
  // Submits `chunks` with min(SUBMIT_CONCURRENCY, chunks) workers sharing
  // one queue; a stop request or a submission of unknown outcome keeps
  // workers from taking new chunks.
  boost::asio::awaitable<RoundResult> submitChunks(std::vector<std::vector<CoinRecord>> chunks);

  // Polls the coins, at growing intervals, until none of `spent` is listed,
  // then waits for maturity; answers the count last seen. A stop answers at
  // once. Throws the confirmation time-out message after `timeout`.
  boost::asio::awaitable<uint64_t> waitForRound(const std::set<std::string>& spent,
                                                std::chrono::milliseconds timeout = kRoundWaitTimeout);

 private:
  // One round; false ends the loop. Sets `repeat` to run the same round again.
  boost::asio::awaitable<bool> runRound(int round, bool& repeat);
  boost::asio::awaitable<void> submitWorker(std::vector<std::vector<CoinRecord>>& chunks, size_t& next,
                                            RoundResult& result);
  void stopWith(const std::string& note);

  ConsolidateRun& run_;
  ConsolidateSteps& steps_;
  std::optional<Tavi> feeLimit_;
  ConsolidateProgressCallback progress_;
};

}  // namespace tavro::engine
