// The rounds of a consolidation run against a scripted ledger: coins merge
// as soon as a transaction is accepted, time is virtual.
#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <deque>

#include "engine/spend/consolidate_run.h"
#include "engine/engine_test_support.h"
#include "engine/spend/consolidation_plan.h"
#include "engine/spend/payment_transaction.h"
#include "engine/support/engine_error.h"
#include "sdk/error.h"

namespace tavro::engine {
namespace {

using testing::runToEnd;
using namespace std::chrono_literals;

// Tavi per TVO, used so that funded amounts read in whole coins.
constexpr Tavi kTvo = 100'000'000;

// Stands in for the wallet and node with an in-memory coin list. Accepting a chunk removes its
// coins and adds one new coin worth the sum minus one fee, and time only moves through sleep.
class ScriptedLedger : public ConsolidateSteps {
 public:
  explicit ScriptedLedger(ConsolidateRun& run) : run(run) {}

  ConsolidateRun& run;
  std::vector<CoinRecord> coins;
  // Answers of the next submissions, in order: a text refuses, none accepts.
  std::deque<std::optional<std::string>> answers;
  std::function<void(int submission)> onSubmit;
  // The submission whose answer stays lost: its coins stay listed.
  std::optional<int> lostAt;
  // When false, the spent coins stay listed but the new coin is still added, so the round never
  // sees its coins leave.
  bool confirm = true;       // accepted transactions spend their coins at once
  bool sameAddress = true;
  bool escalateAnswer = true;
  std::vector<std::string> escalations;
  std::vector<std::pair<std::string, Tavi>> recorded;
  std::vector<std::chrono::milliseconds> sleeps;
  int submissions = 0;
  int inFlight = 0;
  int maxInFlight = 0;
  int keyReads = 0;
  int emits = 0;
  std::chrono::steady_clock::time_point clock{};

  void fund(size_t count, Tavi amount) {
    for (size_t i = 0; i < count; ++i) coins.push_back(newCoin(amount));
  }

  bool sameReceiveAddress() override { return sameAddress; }
  // Largest amounts first; the stable sort keeps coins of equal amount in the order they were
  // funded.
  boost::asio::awaitable<std::vector<CoinRecord>> fetchMatureCoins() override {
    std::vector<CoinRecord> sorted = coins;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.amount > b.amount; });
    co_return sorted;
  }
  void assertCovered(std::span<const CoinRecord>) override {}
  // inFlight rises before the 1 ms timer and falls after it, so maxInFlight counts submissions
  // that overlap. The submission number is taken after the wait, so the answers and the lostAt
  // index follow the order in which submissions complete.
  boost::asio::awaitable<std::string> submitChunk(std::vector<CoinRecord> chunk) override {
    maxInFlight = std::max(maxInFlight, ++inFlight);
    boost::asio::steady_timer network(co_await boost::asio::this_coro::executor, 1ms);
    co_await network.async_wait(boost::asio::use_awaitable);
    --inFlight;
    const int submission = submissions++;
    if (onSubmit) onSubmit(submission);
    if (lostAt == submission) throw EngineError(ErrorKind::OutcomeUnknown, "answer lost");
    if (!answers.empty()) {
      std::optional<std::string> answer = answers.front();
      answers.pop_front();
      if (answer) throw Error(*answer);
    }
    Tavi sum = 0;
    for (const CoinRecord& coin : chunk) sum += coin.amount;
    if (confirm) {
      std::erase_if(coins, [&](const CoinRecord& coin) {
        return std::any_of(chunk.begin(), chunk.end(), [&](const CoinRecord& c) { return c == coin; });
      });
    }
    coins.push_back(newCoin(sum - TAVRO_MIN_FEE));
    recorded.emplace_back("tx" + std::to_string(submission), sum);
    co_return "tx" + std::to_string(submission);
  }
  // Returning false makes the runner treat the maturity as already at its bound.
  bool escalateMaturity(std::string_view rejection) override {
    escalations.emplace_back(rejection);
    return escalateAnswer;
  }
  // keyReads lets a test see whether the runner ever waited on the round's coins leaving.
  boost::asio::awaitable<std::set<std::string>> fetchOutpointKeys() override {
    ++keyReads;
    std::set<std::string> keys;
    for (const CoinRecord& coin : coins) keys.insert(outpointKey(coin));
    co_return keys;
  }
  boost::asio::awaitable<void> waitForMaturity() override { co_return; }
  // Records the pause and advances the virtual clock at once, so timeouts elapse without real
  // waiting.
  boost::asio::awaitable<void> sleep(std::chrono::milliseconds duration) override {
    sleeps.push_back(duration);
    clock += duration;
    co_return;
  }
  std::chrono::steady_clock::time_point now() override { return clock; }
  void emit() override { ++emits; }

 private:
  // serial_ fills two bytes of the transaction id and the index, so each coin has a distinct
  // outpoint and compares unequal to every other coin.
  CoinRecord newCoin(Tavi amount) {
    CoinRecord coin;
    coin.address = "tavrodev:q";
    coin.outpoint.transactionId[0] = static_cast<uint8_t>(serial_ >> 8);
    coin.outpoint.transactionId[1] = static_cast<uint8_t>(serial_);
    coin.outpoint.index = serial_++;
    coin.amount = amount;
    return coin;
  }
  uint32_t serial_ = 0;
};

class ConsolidateRunTest : public ::testing::Test {
 protected:
  // The run starts marked running, so tests can check that the runner clears the flag when it
  // ends.
  ConsolidateRunTest() { run.running = true; }

  std::vector<std::string> consolidate(std::optional<Tavi> feeLimit = {}) {
    ConsolidateRunner runner(run, ledger, feeLimit, [this](const ConsolidateProgress& p) { progress.push_back(p); });
    return runToEnd(io, runner.run());
  }
  // Returns the Error message, or a sentinel when the run ends without throwing.
  std::string failedRun(std::optional<Tavi> feeLimit = {}) {
    try {
      consolidate(feeLimit);
    } catch (const Error& error) {
      return error.what();
    }
    return "(no failure)";
  }

  boost::asio::io_context io;
  ConsolidateRun run;
  ScriptedLedger ledger{run};
  std::vector<ConsolidateProgress> progress;
};

// Round 1 makes chunks of 80 and 80 and leaves coin 160. Round 2 merges the two new coins with
// that coin, so it holds 161 TVO less two fees.
TEST_F(ConsolidateRunTest, MergesOneHundredSixtyOneCoinsInTwoRounds) {
  ledger.fund(161, kTvo);
  std::vector<std::string> ids = consolidate();

  EXPECT_EQ(ids, (std::vector<std::string>{"tx0", "tx1", "tx2"}));
  EXPECT_EQ(ledger.coins.size(), 1u);
  EXPECT_EQ(run.phase, "done");
  EXPECT_FALSE(run.running);
  EXPECT_EQ(run.round, 2);
  EXPECT_EQ(run.startCount, 161u);
  EXPECT_EQ(run.remaining, 1u);
  EXPECT_EQ(run.txsSubmitted, 3u);
  EXPECT_EQ(run.feePaidTavi, 3 * TAVRO_MIN_FEE);
  // Round 2 merges the two new coins and the coin left over from round 1.
  ASSERT_EQ(ledger.recorded.size(), 3u);
  EXPECT_EQ(ledger.recorded[0].second, 80 * kTvo);
  EXPECT_EQ(ledger.recorded[2].second, 161 * kTvo - 2 * TAVRO_MIN_FEE);
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0].batch, 2u);
  EXPECT_EQ(progress[0].remaining, 161u);
  EXPECT_EQ(progress[1].batch, 3u);
  EXPECT_EQ(progress[1].txid, "tx2");
  EXPECT_EQ(progress[1].remaining, 3u);
}

TEST_F(ConsolidateRunTest, EightyOneCoinsLeaveOneWaitingForTheSecondRound) {
  ledger.fund(81, kTvo);
  EXPECT_EQ(consolidate().size(), 2u);
  ASSERT_EQ(ledger.recorded.size(), 2u);
  EXPECT_EQ(ledger.recorded[0].second, 80 * kTvo);
  EXPECT_EQ(ledger.recorded[1].second, 81 * kTvo - TAVRO_MIN_FEE);
  EXPECT_EQ(ledger.coins.size(), 1u);
  EXPECT_EQ(run.phase, "done");
}

// 59,999,999 tavi covers one fee of 30,000,000 but not two. After one chunk of 80, the 81
// untouched coins plus the new one make 82.
TEST_F(ConsolidateRunTest, FeeLimitJustBelowTwoFeesAllowsOneTransaction) {
  ledger.fund(161, kTvo);
  EXPECT_EQ(consolidate(59'999'999).size(), 1u);
  EXPECT_EQ(run.phase, "stopped");
  EXPECT_EQ(run.lastError, "Reached the fee amount you accepted, stopping here. Run Consolidate again to continue.");
  EXPECT_EQ(ledger.coins.size(), 82u);
}

TEST_F(ConsolidateRunTest, RunLimitStopsAfterTheRoundThatReachesIt) {
  ledger.fund(161, kTvo);
  // One below the limit, so the run stops after its first chunk.
  run.txsSubmitted = MAX_CONSOLIDATE_TXS - 1;
  EXPECT_EQ(consolidate().size(), 1u);
  EXPECT_EQ(run.phase, "stopped");
  EXPECT_EQ(run.lastError, RUN_TX_LIMIT_MESSAGE);
}

TEST_F(ConsolidateRunTest, StopWhileSubmittingEndsTheRoundAndSkipsTheWait) {
  // 1600/80 = 20 chunks. Stopping during the third answer lets the submissions already running
  // finish, and keyReads of 0 shows the wait for confirmation was skipped.
  ledger.fund(1600, kTvo);  // 20 chunks
  ledger.onSubmit = [this](int submission) {
    if (submission == 2) run.stopRequested = true;
  };
  std::vector<std::string> ids = consolidate();
  EXPECT_EQ(run.phase, "stopped");
  EXPECT_FALSE(run.running);
  EXPECT_LT(ids.size(), 20u);  // submissions already under way finish, no new ones start
  EXPECT_EQ(ids.size(), run.txsSubmitted);
  EXPECT_EQ(ledger.keyReads, 0);
  EXPECT_EQ(progress.size(), 1u);
}

TEST_F(ConsolidateRunTest, SubmitsAtMostEightAtOnce) {
  ledger.fund(1600, kTvo);
  consolidate();
  EXPECT_EQ(ledger.maxInFlight, 8);
  // With eight at once, round 1's 20 transactions produce 20 coins, and round 2 merges them in
  // one.
  EXPECT_EQ(run.txsSubmitted, 21u);  // 20, then 1 for the 20 new coins
}

TEST_F(ConsolidateRunTest, MaturityRejectionRaisesMaturityAndRepeatsTheRound) {
  ledger.fund(161, kTvo);
  // Both chunks of round 1 are refused. Only the first text reaches escalateMaturity, and the
  // round is repeated after kMaturityRetryPause.
  ledger.answers = {"transaction input 0 is not yet mature", "sequence lock not met"};
  std::vector<std::string> ids = consolidate();
  EXPECT_EQ(ledger.escalations, (std::vector<std::string>{"transaction input 0 is not yet mature"}));
  EXPECT_NE(std::find(ledger.sleeps.begin(), ledger.sleeps.end(), kMaturityRetryPause), ledger.sleeps.end());
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(run.txsFailed, 2u);
  EXPECT_EQ(run.round, 2);  // the repeat did not use up a round
  EXPECT_EQ(run.phase, "done");
  EXPECT_EQ(run.lastError, "Node requires older inputs, waiting a bit longer (retrying round 1).");
}

TEST_F(ConsolidateRunTest, RoundRefusedEntirelyFailsWithTheFirstMessage) {
  ledger.fund(161, kTvo);
  // Neither text concerns maturity, so nothing is escalated and the first refusal becomes the
  // run's error.
  ledger.answers = {"fee too low", "orphan"};
  EXPECT_EQ(failedRun(), "fee too low");
  EXPECT_EQ(run.phase, "failed");
  EXPECT_EQ(run.lastError, "fee too low");
  EXPECT_FALSE(run.running);
  EXPECT_TRUE(ledger.escalations.empty());
}

TEST_F(ConsolidateRunTest, MaturityAtItsBoundFailsTheRun) {
  ledger.fund(3, kTvo);
  ledger.answers = {"input is immature"};
  ledger.escalateAnswer = false;
  EXPECT_EQ(failedRun(), "input is immature");
  EXPECT_EQ(run.phase, "failed");
}

TEST_F(ConsolidateRunTest, SomeRefusedChunksDoNotEndTheRound) {
  ledger.fund(161, kTvo);
  // Only one chunk is refused. Its coins stay and are merged in the later rounds, so the run still
  // ends with one coin.
  ledger.answers = {"double spend"};
  consolidate();
  EXPECT_EQ(run.txsFailed, 1u);
  EXPECT_EQ(run.phase, "done");
  EXPECT_EQ(ledger.coins.size(), 1u);
  EXPECT_EQ(run.txids.size(), run.txsSubmitted);
}

TEST_F(ConsolidateRunTest, ASubmissionOfUnknownOutcomeEndsTheRunBeforeItsCoinsCanBeSpentAgain) {
  ledger.fund(161, kTvo);
  // The first answered submission is lost while the other chunk of round 1 is accepted. The run
  // then ends without planning round 2.
  ledger.lostAt = 0;
  std::optional<ErrorKind> failure;
  try {
    consolidate();
  } catch (const EngineError& error) {
    failure = error.kind();
  }
  EXPECT_EQ(failure, ErrorKind::OutcomeUnknown);
  EXPECT_EQ(ledger.submissions, 2);  // round 1 alone: two chunks of 80
  EXPECT_EQ(run.txids.size(), 1u);
  EXPECT_EQ(run.phase, "failed");
  EXPECT_FALSE(run.running);
}

TEST_F(ConsolidateRunTest, FailuresBeforeAnySubmission) {
  ledger.fund(1, kTvo);
  EXPECT_EQ(failedRun(), "Nothing to consolidate (need at least 2 UTXOs).");
  EXPECT_EQ(run.phase, "failed");

  ledger.fund(5, kTvo);
  ledger.sameAddress = false;
  // The run record is reset so the second failure starts fresh; 6 coins are funded now.
  run = ConsolidateRun{};
  run.running = true;
  EXPECT_EQ(failedRun(),
            "The active account changed while consolidating, so the run was stopped for safety. Transactions already "
            "submitted are unaffected.");
}

TEST_F(ConsolidateRunTest, UnconfirmedRoundTimesOutWithGrowingChecks) {
  ledger.fund(3, kTvo);
  // Coins never leave, so the waiting gives up. The checks grow by half each time from 2500 ms and
  // are capped at 10000 ms.
  ledger.confirm = false;
  EXPECT_EQ(failedRun(),
            "The consolidation transactions did not confirm in time. The ones already submitted are real. Check your "
            "UTXO count and run it again if needed.");
  EXPECT_EQ(run.txids.size(), 1u);  // the accepted transaction stays in the record
  ASSERT_GE(ledger.sleeps.size(), 6u);
  EXPECT_EQ(ledger.sleeps[0], 2500ms);
  EXPECT_EQ(ledger.sleeps[1], 3750ms);
  EXPECT_EQ(ledger.sleeps[2], 5625ms);
  EXPECT_EQ(ledger.sleeps[4], 10000ms);
  EXPECT_EQ(ledger.sleeps.back(), 10000ms);
}

}  // namespace
}  // namespace tavro::engine
