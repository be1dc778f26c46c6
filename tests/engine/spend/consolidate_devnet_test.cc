// Consolidation against a live tavro-devnet with a real SDK wallet.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <set>

#include "engine/send_test_support.h"

namespace tavro::engine::testing {
namespace {

using namespace std::chrono_literals;

sdk::Tavi total(const std::vector<CoinRecord>& coins) {
  sdk::Tavi sum = 0;
  for (const CoinRecord& coin : coins) sum += coin.amount;
  return sum;
}

size_t consolidateEntries(const std::vector<ActivityEntry>& activity) {
  return static_cast<size_t>(std::count_if(activity.begin(), activity.end(),
                                           [](const ActivityEntry& entry) { return entry.type == "consolidate"; }));
}

// Funds `count` coins of 1 TVO and waits until the engine's view of the DAA
// score makes them mature for a strict read.
void fundMature(DevnetWallet& wallet, uint32_t count) {
  wallet.fund(count, kTvo);
  const DaaScore fundedAt = wallet.coins().front().blockDaaScore;
  ASSERT_TRUE(wallet.pump([&] { return wallet.state().nodeDaa >= fundedAt + 40; }, 30s));
}

std::future<std::vector<std::string>> startConsolidate(DevnetWallet& wallet) {
  return boost::asio::co_spawn(wallet.engine().executor(), wallet.engine().consolidate(), boost::asio::use_future);
}

TEST(ConsolidateDevnet, MergesThreeHundredCoinsIntoOne) {
  DevnetWallet wallet;
  fundMature(wallet, 300);
  ConsolidateCost cost = wallet.run(wallet.engine().estimateConsolidateCost());
  EXPECT_EQ(cost.utxoCount, 300u);
  EXPECT_EQ(cost.txCount, 5u);

  std::vector<ConsolidateProgress> progress;
  int emits = 0;
  auto unsubscribe = wallet.engine().subscribe([&] { ++emits; });
  std::vector<std::string> ids =
      wallet.run(wallet.engine().consolidate([&](const ConsolidateProgress& p) { progress.push_back(p); }));
  unsubscribe();

  EXPECT_EQ(ids.size(), 5u);  // 80, 80, 80, 60, then the 4 new coins
  const ConsolidateRun& run = *wallet.state().consolidateRun;
  EXPECT_EQ(run.phase, "done");
  EXPECT_FALSE(run.running);
  EXPECT_FALSE(wallet.state().txInFlight);
  EXPECT_EQ(run.startCount, 300u);
  EXPECT_EQ(run.txsSubmitted, 5u);
  EXPECT_EQ(run.feePaidTavi, 5 * TAVRO_MIN_FEE);
  EXPECT_EQ(run.txids, ids);
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress[0].batch, 4u);
  EXPECT_EQ(progress[0].remaining, 300u);
  EXPECT_GT(emits, 10);

  std::vector<ActivityEntry> activity = wallet.engine().readLocalActivity();
  EXPECT_EQ(consolidateEntries(activity), 5u);
  EXPECT_EQ(activity.front().id, ids.back());
  EXPECT_EQ(activity.front().amountTavi, 300 * kTvo - 4 * TAVRO_MIN_FEE);

  std::vector<CoinRecord> coins = wallet.coins();
  ASSERT_EQ(coins.size(), 1u);
  EXPECT_EQ(coins[0].amount, 300 * kTvo - 5 * TAVRO_MIN_FEE);

  wallet.engine().clearConsolidateRun();
  EXPECT_FALSE(wallet.state().consolidateRun.has_value());
}

TEST(ConsolidateDevnet, StopMidRunKeepsWhatWasSubmitted) {
  DevnetWallet wallet;
  fundMature(wallet, 2000);  // 25 transactions in round 1
  std::future<std::vector<std::string>> run = startConsolidate(wallet);
  ASSERT_TRUE(wallet.pump([&] {
    return wallet.state().consolidateRun && wallet.state().consolidateRun->txsSubmitted >= 1;
  }));
  EXPECT_TRUE(wallet.engine().isConsolidating());
  wallet.engine().stopConsolidate();
  ASSERT_TRUE(wallet.pump([&] { return run.wait_for(0s) == std::future_status::ready; }));

  std::vector<std::string> ids = run.get();
  const ConsolidateRun& record = *wallet.state().consolidateRun;
  EXPECT_EQ(record.phase, "stopped");
  EXPECT_FALSE(wallet.engine().isConsolidating());
  EXPECT_FALSE(wallet.state().txInFlight);
  EXPECT_LT(ids.size(), 25u);
  EXPECT_EQ(ids.size(), record.txsSubmitted);
  EXPECT_EQ(consolidateEntries(wallet.engine().readLocalActivity()), ids.size());
  // No funds lost: the coins left plus the new ones hold everything but the fees.
  ASSERT_TRUE(wallet.pump([&] { return wallet.coins().size() == 2000 - 79 * ids.size(); }, 30s));
  EXPECT_EQ(total(wallet.coins()), 2000 * kTvo - ids.size() * TAVRO_MIN_FEE);
}

TEST(ConsolidateDevnet, LockStopsARunningConsolidation) {
  DevnetWallet wallet;
  fundMature(wallet, 2000);
  std::future<std::vector<std::string>> run = startConsolidate(wallet);
  ASSERT_TRUE(wallet.pump([&] {
    return wallet.state().consolidateRun && wallet.state().consolidateRun->txsSubmitted >= 1;
  }));
  wallet.run(wallet.engine().lock());

  ASSERT_EQ(run.wait_for(0s), std::future_status::ready);  // lock waited for the run to end
  const ConsolidateRun& record = *wallet.state().consolidateRun;
  EXPECT_EQ(record.phase, "stopped");
  EXPECT_FALSE(record.running);
  EXPECT_FALSE(wallet.state().txInFlight);
  EXPECT_FALSE(wallet.engine().isOpen());
  EXPECT_EQ(consolidateEntries(wallet.engine().readLocalActivity()), record.txsSubmitted);
}

TEST(ConsolidateDevnet, MaturityRejectionIsEscalatedAndTheRoundRetried) {
  // Blocks only on request, one DAA each; the node asks 40 DAA of ordinary
  // inputs while the wallet starts by asking 16.
  DevnetWallet wallet({"--block-ms", "0", "--daa-per-block", "1", "--user-tx-maturity", "40"});
  wallet.fund(100, kTvo);
  wallet.mine(20);
  const DaaScore fundedAt = wallet.coins().front().blockDaaScore;
  ASSERT_TRUE(wallet.pump([&] { return wallet.state().nodeDaa >= fundedAt + 20; }, 30s));
  // Time passes while the engine waits: blocks arrive, and the retry pause
  // outlasts one status poll so the engine sees the new DAA score.
  wallet.onSleep = [&](std::chrono::milliseconds duration) {
    wallet.mine(duration == kMaturityRetryPause ? 30 : 20);
    return duration == kMaturityRetryPause ? std::chrono::milliseconds(6000) : duration;
  };

  bool retryNoteShown = false;
  auto unsubscribe = wallet.engine().subscribe([&] {
    const auto& run = wallet.state().consolidateRun;
    if (run && run->lastError == "Node requires older inputs, waiting a bit longer (retrying round 1).") {
      retryNoteShown = true;
    }
  });
  std::vector<std::string> ids = wallet.run(wallet.engine().consolidate());
  unsubscribe();
  const ConsolidateRun& run = *wallet.state().consolidateRun;
  EXPECT_TRUE(retryNoteShown);
  EXPECT_GE(wallet.state().userTxMaturity, 32u);
  EXPECT_GE(run.txsFailed, 2u);  // both chunks of the first try
  EXPECT_EQ(run.phase, "done");
  EXPECT_EQ(ids.size(), 3u);  // 80 and 20, then the 2 new coins
  EXPECT_EQ(consolidateEntries(wallet.engine().readLocalActivity()), 3u);
  ASSERT_TRUE(wallet.pump([&] { return wallet.coins().size() == 1; }, 30s));
}

TEST(ConsolidateDevnet, RejectingNodeFailsTheRunTruthfully) {
  DevnetWallet wallet;
  fundMature(wallet, 200);
  wallet.fault({{"mode", "reject"}, {"durationMs", 60000}, {"text", "mempool is full"}});
  std::future<std::vector<std::string>> run = startConsolidate(wallet);
  ASSERT_TRUE(wallet.pump([&] { return run.wait_for(0s) == std::future_status::ready; }, 120s));
  EXPECT_THROW(run.get(), Error);
  const ConsolidateRun& record = *wallet.state().consolidateRun;
  EXPECT_EQ(record.phase, "failed");
  EXPECT_EQ(record.lastError, "[submit] mempool is full");
  EXPECT_EQ(record.txsFailed, 3u);
  EXPECT_TRUE(record.txids.empty());
  EXPECT_FALSE(wallet.state().txInFlight);
  EXPECT_TRUE(wallet.engine().readLocalActivity().empty());
  EXPECT_EQ(wallet.coins().size(), 200u);
}

TEST(ConsolidateDevnet, DroppedConnectionWhileWaitingKeepsAcceptedTransactions) {
  DevnetWallet wallet;
  fundMature(wallet, 200);
  // The connection drops the moment the first round starts waiting.
  bool dropped = false;
  auto unsubscribe = wallet.engine().subscribe([&] {
    const auto& record = wallet.state().consolidateRun;
    if (!dropped && record && record->phase == "waiting") {
      dropped = true;
      wallet.fault({{"mode", "drop"}, {"durationMs", 3000}});
    }
  });
  std::future<std::vector<std::string>> run = startConsolidate(wallet);
  ASSERT_TRUE(wallet.pump([&] { return run.wait_for(0s) == std::future_status::ready; }, 120s));

  unsubscribe();
  EXPECT_TRUE(dropped);
  const ConsolidateRun& record = *wallet.state().consolidateRun;
  EXPECT_FALSE(record.running);
  EXPECT_FALSE(wallet.state().txInFlight);
  EXPECT_EQ(record.txsSubmitted, record.txids.size());
  EXPECT_GE(record.txsSubmitted, 3u);
  EXPECT_EQ(consolidateEntries(wallet.engine().readLocalActivity()), record.txsSubmitted);
  if (record.phase == "failed") {
    EXPECT_THROW(run.get(), Error);
    ASSERT_TRUE(record.lastError.has_value());
    EXPECT_FALSE(record.lastError->empty());
  } else {
    EXPECT_EQ(record.phase, "done");  // the poll reconnected before the next check
  }
  ASSERT_TRUE(wallet.pump([&] { return wallet.state().conn == ConnectionState::Connected; }, 30s));
  ASSERT_TRUE(wallet.pump([&] { return total(wallet.coins()) == 200 * kTvo - record.txsSubmitted * TAVRO_MIN_FEE; }, 30s));
}

struct ConsolidateReorgCase {
  const char* name;
  const char* phase;  // of round 1 when the chain turns: "submitting" or "waiting"
  bool withConflict;  // a spend of the coins of round 1's transaction in a block wins
};

class ConsolidateThroughReorg : public ::testing::TestWithParam<ConsolidateReorgCase> {};

// The chain changes while round 1 submits (the devnet holds the answer to
// its first transaction, which is then lost, while the other workers submit
// the rest) or once it waits: its transactions leave the selected chain
// (coming back with the next block, unless a conflict won). Round 2 never
// plans a coin round 1 spent, the run's record and the funds balance to the
// tavi with what the node accepted, and a lost transaction is marked not
// confirmed.
TEST_P(ConsolidateThroughReorg, NoCoinIsSpentTwiceAndTheFundsBalance) {
  constexpr uint64_t kDaaPerBlock = 20;
  // A round waits about one block once its transactions are in one: at half
  // a second a block the test sees the run waiting however slow the build.
  DevnetWallet wallet({"--block-ms", "500", "--daa-per-block", std::to_string(kDaaPerBlock)});
  fundMature(wallet, 2000);  // 25 transactions in round 1
  const bool conflict = GetParam().withConflict;
  const uint16_t port = wallet.devnet().httpPort();
  auto accepted = [&](const std::string& id) {
    return devnet::testing::httpRequest(port, "GET", "/api/v1/transactions/" + id, "").status == 200;
  };
  // The chain turns from below the block that accepted `id`, with room for
  // blocks mined meanwhile.
  auto turnBelow = [&](const std::string& id) {
    const nlohmann::json tx = devnet::testing::httpRequest(port, "GET", "/api/v1/transactions/" + id, "").json();
    const nlohmann::json status = devnet::testing::httpRequest(port, "GET", "/devnet/status", "").json();
    const uint64_t depth =
        std::min((status["virtualDaaScore"].get<uint64_t>() - tx["daa_score"].get<uint64_t>()) / kDaaPerBlock + 3,
                 status["blockCount"].get<uint64_t>() - 1);
    wallet.reorg(static_cast<uint32_t>(depth), conflict ? std::optional(id) : std::nullopt);
  };
  std::optional<std::string> replaced;
  std::future<std::vector<std::string>> run;
  if (GetParam().phase == std::string("submitting")) {
    wallet.holdSubmissions(1);
    run = startConsolidate(wallet);
    // The held one is the entry still unconfirmed once the rest of round 1
    // was answered; the devnet mines it meanwhile.
    ASSERT_TRUE(wallet.pump(
        [&] {
          std::vector<ActivityEntry> activity = wallet.engine().readLocalActivity();
          if (consolidateEntries(activity) < 25) return false;
          std::vector<std::string> waiting;
          for (const ActivityEntry& entry : activity) {
            if (entry.unconfirmed) waiting.push_back(entry.id);
          }
          if (waiting.size() != 1 || !accepted(waiting[0])) return false;
          replaced = waiting[0];
          return true;
        },
        120s));
    turnBelow(*replaced);
    wallet.releaseSubmissions(false);
    ASSERT_TRUE(wallet.pump([&] { return run.wait_for(0s) == std::future_status::ready; }, 300s));
  } else {
    run = startConsolidate(wallet);
    ASSERT_TRUE(wallet.pump(
        [&] {
          const auto& record = wallet.state().consolidateRun;
          if (replaced || !record || record->phase != GetParam().phase || record->round != 1 || record->txids.empty()) {
            return run.wait_for(0s) == std::future_status::ready;
          }
          // Once a transaction of round 1 is in a block, the chain turns
          // from below it.
          const std::string& turned = record->txids.back();
          if (!accepted(turned)) return false;
          replaced = turned;
          turnBelow(*replaced);
          return false;
        },
        300s));
  }
  ASSERT_TRUE(replaced.has_value());
  std::vector<std::string> ids = run.get();
  const ConsolidateRun& record = *wallet.state().consolidateRun;
  EXPECT_EQ(record.phase, "done");
  EXPECT_GT(record.round, 1);
  EXPECT_EQ(record.txids, ids);
  EXPECT_EQ(record.feePaidTavi, ids.size() * TAVRO_MIN_FEE);
  EXPECT_NE(std::find(ids.begin(), ids.end(), *replaced), ids.end());

  // No coin of the wallet is in two of its transactions.
  std::vector<ActivityEntry> activity = wallet.engine().readLocalActivity();
  EXPECT_EQ(consolidateEntries(activity), ids.size());
  std::set<std::string> spent;
  for (const ActivityEntry& entry : activity) {
    for (const std::string& coin : entry.spends) EXPECT_TRUE(spent.insert(coin).second) << coin << " spent twice";
  }
  // The funds: everything less one fee per transaction the node accepted
  // (the conflicting spend pays its own).
  wallet.mine(1);
  size_t onChain = 0;
  for (const std::string& id : ids) onChain += accepted(id) ? 1 : 0;
  EXPECT_EQ(onChain, ids.size() - (conflict ? 1 : 0));
  EXPECT_EQ(total(wallet.coins()), 2000 * kTvo - (onChain + (conflict ? 1 : 0)) * TAVRO_MIN_FEE);
  EXPECT_EQ(wallet.balanceOf(wallet.address()), total(wallet.coins()));

  // Only the replaced transaction, and only with the conflict, is marked.
  for (int check = 0; check < 2; ++check) wallet.run(wallet.engine().activity().recheckRecentSends());
  ASSERT_TRUE(wallet.pump(
      [&] {
        std::vector<ActivityEntry> now = wallet.engine().readLocalActivity();
        return std::count_if(now.begin(), now.end(), [](const ActivityEntry& e) { return e.notConfirmed; }) ==
               (conflict ? 1 : 0);
      },
      30s));
  for (const ActivityEntry& entry : wallet.engine().readLocalActivity()) {
    EXPECT_EQ(entry.notConfirmed, conflict && entry.id == *replaced) << entry.id;
  }
}

INSTANTIATE_TEST_SUITE_P(Devnet, ConsolidateThroughReorg,
                         ::testing::Values(ConsolidateReorgCase{"WhileSubmitting", "submitting", false},
                                           ConsolidateReorgCase{"WhileSubmittingWithConflict", "submitting", true},
                                           ConsolidateReorgCase{"WhileWaiting", "waiting", false},
                                           ConsolidateReorgCase{"WhileWaitingWithConflict", "waiting", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro::engine::testing
