// A node that fails while a payment or a consolidation is being submitted:
// whatever the answer, the wallet's on-chain total, the payments and the
// fees must balance with the activity, and a lost answer must neither be
// reported as a failure for a transaction on chain nor lead to paying twice.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <optional>
#include <set>

#include "engine/send_test_support.h"
#include "engine/support/engine_error.h"

namespace tavro::engine::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The faults the devnet can inject, each set the moment the first
// transaction is recorded as sent-but-unconfirmed, just before its
// submission leaves the wallet.
struct FaultCase {
  const char* name;
  std::vector<json> faults;
};

const FaultCase kFaults[] = {
    {"drop", {{{"mode", "drop"}, {"durationMs", 1500}}}},
    {"stall", {{{"mode", "stall"}, {"durationMs", 3000}}}},
    {"delay", {{{"mode", "delay"}, {"delayMs", 3000}, {"durationMs", 4000}}}},
    {"reject", {{{"mode", "reject"}, {"durationMs", 3000}, {"text", "mempool is full"}}}},
    {"malformed", {{{"mode", "malformed"}, {"durationMs", 1000}}}},
    // The node takes the transaction in, but the answer never comes back.
    {"accepted, then dropped", {{{"mode", "delay"}, {"delayMs", 2000}, {"durationMs", 3000}},
                                {{"mode", "drop"}, {"durationMs", 500}}}},
};

bool anyUnconfirmed(const std::vector<ActivityEntry>& activity) {
  return std::any_of(activity.begin(), activity.end(), [](const ActivityEntry& e) { return e.unconfirmed; });
}

// Sets the case's faults once, when the first unconfirmed record appears.
class FaultAtSubmission {
 public:
  FaultAtSubmission(DevnetWallet& wallet, const FaultCase& fault) {
    unsubscribe_ = wallet.engine().subscribe([&wallet, &fault, this] {
      if (fired_ || !anyUnconfirmed(wallet.engine().readLocalActivity())) return;
      fired_ = true;
      faultEnd_ = std::chrono::steady_clock::now();
      for (const json& request : fault.faults) {
        wallet.fault(request);
        faultEnd_ = std::max(faultEnd_, std::chrono::steady_clock::now() +
                                            std::chrono::milliseconds(request.value("durationMs", 10000)));
      }
    });
  }
  ~FaultAtSubmission() { unsubscribe_(); }
  bool fired() const { return fired_; }
  // When the last of the faults is over.
  std::chrono::steady_clock::time_point faultEnd() const { return faultEnd_; }

 private:
  bool fired_ = false;
  std::chrono::steady_clock::time_point faultEnd_;
  std::function<void()> unsubscribe_;
};

// Pumps until the node is back and the wallet could pay 1 TVO: connected,
// synced, nothing in flight, no submission of unknown outcome, the funded
// coins spent in a block once anything was recorded (so the coins the node
// lists are not spent in its mempool), and the coins for it mature.
bool readyToSend(DevnetWallet& wallet, std::chrono::steady_clock::time_point faultEnd,
                 std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
  return wallet.pump(
      [&] {
        const EngineState& s = wallet.state();
        if (std::chrono::steady_clock::now() < faultEnd || s.conn != ConnectionState::Connected || !s.synced ||
            s.txInFlight || !wallet.engine().submissions().lost().empty() || s.balance.mature < kTvo + TAVRO_MIN_FEE) {
          return false;
        }
        return wallet.engine().readLocalActivity().empty() || wallet.fundedCoinsLeft() == 0;
      },
      std::max(left, 0s));
}

// Runs `operation`; none on success, else its failure.
template <typename T>
std::optional<EngineError> failureOf(DevnetWallet& wallet, boost::asio::awaitable<T> operation) {
  try {
    wallet.run(std::move(operation), 120s);
  } catch (const EngineError& error) {
    return error;
  }
  return std::nullopt;
}

Tavi sumOf(const std::vector<ActivityEntry>& activity, const char* type) {
  Tavi sum = 0;
  for (const ActivityEntry& entry : activity) {
    if (entry.type == type) sum += entry.amountTavi;
  }
  return sum;
}

size_t countOf(const std::vector<ActivityEntry>& activity, const char* type) {
  return static_cast<size_t>(
      std::count_if(activity.begin(), activity.end(), [&](const ActivityEntry& e) { return e.type == type; }));
}

// Waits until every lost answer is settled and the node's balances show
// exactly the recorded payments and one minimum fee per recorded
// transaction (each spends at most 80 inputs into at most 2 outputs).
void expectBalanced(DevnetWallet& wallet, Tavi startTotal, const std::string& destination) {
  ASSERT_TRUE(wallet.pump(
      [&] { return wallet.engine().submissions().lost().empty() && !anyUnconfirmed(wallet.engine().readLocalActivity()); },
      90s));
  ASSERT_TRUE(wallet.pump([&] { return wallet.state().conn == ConnectionState::Connected; }, 30s));
  const std::vector<ActivityEntry> activity = wallet.engine().readLocalActivity();
  const Tavi payments = sumOf(activity, "outgoing");
  const Tavi fees = activity.size() * TAVRO_MIN_FEE;
  Tavi onChain = 0;
  Tavi paid = 0;
  const bool balanced = wallet.pump(
      [&] {
        try {
          onChain = wallet.balanceOf(wallet.address());
          paid = wallet.balanceOf(destination);
        } catch (const std::exception&) {
          return false;
        }
        return paid == payments && onChain + paid + fees == startTotal;
      },
      30s);
  EXPECT_TRUE(balanced) << "start " << startTotal << ", wallet " << onChain << ", destination " << paid
                        << ", recorded payments " << payments << " in " << activity.size() << " records";
}

TEST(SpendFaultsDevnet, PaymentBalancesWithItsRecordWhateverTheNodeDoes) {
  for (const FaultCase& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    DevnetWallet wallet;
    const std::string destination = otherDevnetAddress();
    wallet.fund(3, kTvo);
    ASSERT_TRUE(wallet.pump([&] { return wallet.coins().size() == 3; }, 30s));
    const Tavi start = wallet.balanceOf(wallet.address());

    std::optional<EngineError> failure;
    std::chrono::steady_clock::time_point faultEnd;
    {
      FaultAtSubmission trigger(wallet, fault);
      failure = failureOf(wallet, wallet.engine().send(destination, kTvo));
      EXPECT_TRUE(trigger.fired());
      faultEnd = trigger.faultEnd();
    }
    EXPECT_FALSE(wallet.state().txInFlight);
    if (failure) {
      // Refused by the node, or not known yet: never a plain failure.
      EXPECT_TRUE(failure->kind() == ErrorKind::NodeRefused || failure->kind() == ErrorKind::OutcomeUnknown)
          << failure->what();
    }
    if (std::string_view(fault.name) == "reject") {
      ASSERT_TRUE(failure.has_value());
      EXPECT_STREQ(failure->what(), "[submit] mempool is full");
      EXPECT_TRUE(wallet.engine().readLocalActivity().empty());
    }
    // Ready to pay again within 10 s of the node being back, the first
    // payment settled and never paid twice.
    const auto readyBy = std::max(faultEnd, std::chrono::steady_clock::now()) + 10s;
    ASSERT_TRUE(readyToSend(wallet, faultEnd, readyBy));
    EXPECT_LE(countOf(wallet.engine().readLocalActivity(), "outgoing"), 1u);
    EXPECT_EQ(wallet.run(wallet.engine().send(destination, kTvo), 10s).size(), 1u);
    EXPECT_LE(std::chrono::steady_clock::now(), readyBy);
    expectBalanced(wallet, start, destination);
    wallet.fault({{"mode", "clear"}});
  }
}

TEST(SpendFaultsDevnet, ConsolidationBalancesWithItsRecordsWhateverTheNodeDoes) {
  for (const FaultCase& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    DevnetWallet wallet;
    wallet.fund(120, kTvo);
    ASSERT_TRUE(wallet.pump([&] { return wallet.coins().size() == 120; }, 30s));
    wallet.pump([] { return false; }, 1s);  // old enough for a strict read
    const Tavi start = wallet.balanceOf(wallet.address());

    std::optional<EngineError> failure;
    {
      FaultAtSubmission trigger(wallet, fault);
      failure = failureOf(wallet, wallet.engine().consolidate());
      EXPECT_TRUE(trigger.fired());
    }
    EXPECT_FALSE(wallet.state().txInFlight);
    const ConsolidateRun& run = *wallet.state().consolidateRun;
    EXPECT_FALSE(run.running);
    if (failure) {
      EXPECT_TRUE(failure->kind() == ErrorKind::NodeRefused || failure->kind() == ErrorKind::OutcomeUnknown)
          << failure->what();
    }
    expectBalanced(wallet, start, otherDevnetAddress());
    // Every id the run reports was recorded and is on chain.
    const std::vector<ActivityEntry> activity = wallet.engine().readLocalActivity();
    for (const std::string& id : run.txids) {
      EXPECT_TRUE(std::any_of(activity.begin(), activity.end(), [&](const ActivityEntry& e) { return e.id == id; }))
          << id;
    }
    wallet.fault({{"mode", "clear"}});
  }
}

// Faults that cut the node's answers off while several of a round's
// submissions are in flight: set when the third transaction of the round is
// recorded, and over after `duration`.
struct MidRunFault {
  const char* name;
  json request;
  std::chrono::milliseconds duration;
};

const MidRunFault kMidRunFaults[] = {
    {"drop", {{"mode", "drop"}, {"durationMs", 2000}}, 2000ms},
    {"malformed", {{"mode", "malformed"}, {"durationMs", 2000}}, 2000ms},
};

std::set<std::string> idsOf(const std::vector<ActivityEntry>& activity, const char* type) {
  std::set<std::string> ids;
  for (const ActivityEntry& entry : activity) {
    if (entry.type == type) ids.insert(entry.id);
  }
  return ids;
}

TEST(SpendFaultsDevnet, AnswersLostAmidAConsolidationSettleToTheChain) {
  for (const MidRunFault& fault : kMidRunFaults) {
    SCOPED_TRACE(fault.name);
    DevnetWallet wallet;
    wallet.fund(480, kTvo);  // six transactions in round 1
    ASSERT_TRUE(wallet.pump([&] { return wallet.coins().size() == 480; }, 60s));
    wallet.pump([] { return false; }, 1s);
    const Tavi start = wallet.balanceOf(wallet.address());

    std::optional<std::chrono::steady_clock::time_point> faultEnd;
    std::function<void()> unsubscribe = wallet.engine().subscribe([&] {
      if (faultEnd || idsOf(wallet.engine().readLocalActivity(), "consolidate").size() < 3) return;
      wallet.fault(fault.request);
      faultEnd = std::chrono::steady_clock::now() + fault.duration;
    });
    std::optional<EngineError> failure = failureOf(wallet, wallet.engine().consolidate());
    unsubscribe();
    ASSERT_TRUE(faultEnd.has_value());
    if (failure) {
      EXPECT_EQ(failure->kind(), ErrorKind::OutcomeUnknown) << failure->what();
    }

    // Ready to pay again within 10 s of the node being back (or of the
    // run's end, when the run outlasted the fault).
    const auto readyBy = std::max(*faultEnd, std::chrono::steady_clock::now()) + 10s;
    ASSERT_TRUE(readyToSend(wallet, *faultEnd, readyBy));
    std::vector<std::string> paid = wallet.run(wallet.engine().send(otherDevnetAddress(), kTvo), 10s);
    EXPECT_LE(std::chrono::steady_clock::now(), readyBy);
    ASSERT_EQ(paid.size(), 1u);

    // The run, the activity and the chain name the same transactions.
    const ConsolidateRun& run = *wallet.state().consolidateRun;
    const std::vector<ActivityEntry> activity = wallet.engine().readLocalActivity();
    EXPECT_FALSE(anyUnconfirmed(activity));
    const std::set<std::string> recorded = idsOf(activity, "consolidate");
    EXPECT_EQ(std::set<std::string>(run.txids.begin(), run.txids.end()), recorded);
    EXPECT_EQ(run.txids.size(), run.txsSubmitted);
    EXPECT_EQ(run.feePaidTavi, run.txsSubmitted * TAVRO_MIN_FEE);
    // And the chain to the tavi: what left the wallet is the payment and one
    // minimum fee per recorded transaction.
    const Tavi fees = (recorded.size() + 1) * TAVRO_MIN_FEE;
    EXPECT_TRUE(wallet.pump([&] { return wallet.balanceOf(wallet.address()) + kTvo + fees == start; }, 30s))
        << "start " << start << ", now " << wallet.balanceOf(wallet.address()) << ", " << recorded.size()
        << " consolidation transactions recorded";
    wallet.fault({{"mode", "clear"}});
  }
}

// A payment whose outcome the node could not tell keeps every new spend
// refused, in the same words, through a lock and a restart, until the node
// is back and has told.
TEST(SpendFaultsDevnet, AnUnresolvedPaymentKeepsRefusingThroughLockAndRestart) {
  DevnetWallet wallet;
  const std::string destination = otherDevnetAddress();
  wallet.fund(3, kTvo);
  ASSERT_TRUE(wallet.pump([&] { return wallet.coins().size() == 3; }, 30s));
  const Tavi start = wallet.balanceOf(wallet.address());
  {
    const FaultCase nodeAway{"drop", {{{"mode", "drop"}, {"durationMs", 300000}}}};
    FaultAtSubmission trigger(wallet, nodeAway);
    std::optional<EngineError> lost = failureOf(wallet, wallet.engine().send(destination, kTvo));
    ASSERT_TRUE(lost.has_value());
    ASSERT_EQ(lost->kind(), ErrorKind::OutcomeUnknown) << lost->what();
  }
  ASSERT_EQ(wallet.engine().submissions().lost().size(), 1u);
  const std::string refusal = "The outcome of transaction " + wallet.engine().submissions().lost().begin()->first +
                              " is not known yet. Wait until the wallet has checked it with the node before sending "
                              "again.";
  auto secondSend = [&] {
    std::optional<EngineError> failure = failureOf(wallet, wallet.engine().send(destination, kTvo));
    return failure ? std::string(failure->what()) : std::string("sent");
  };
  EXPECT_EQ(secondSend(), refusal);
  wallet.run(wallet.engine().lock());
  wallet.run(wallet.engine().open(DevnetWallet::kPassword));
  EXPECT_EQ(secondSend(), refusal) << "after a lock";
  wallet.restart();
  EXPECT_EQ(secondSend(), refusal) << "after a restart";

  // The node back (a connection refused at unlock is tried again at the
  // next one): the wallet asks, settles, and pays again.
  wallet.fault({{"mode", "clear"}});
  wallet.run(wallet.engine().lock());
  wallet.run(wallet.engine().open(DevnetWallet::kPassword));
  ASSERT_TRUE(readyToSend(wallet, std::chrono::steady_clock::now(), std::chrono::steady_clock::now() + 30s));
  std::vector<std::string> paid = wallet.run(wallet.engine().send(destination, kTvo));
  ASSERT_EQ(paid.size(), 1u);
  expectBalanced(wallet, start, destination);
}

TEST(SpendFaultsDevnet, CoinsFundedAMomentAgoCanBeConsolidated) {
  DevnetWallet wallet;
  wallet.fund(200, kTvo);
  // A second later the poll's DAA score is still the one from before the
  // funding: maturity must be judged against the node's current score.
  wallet.pump([] { return false; }, 1s);
  std::vector<std::string> ids = wallet.run(wallet.engine().consolidate());
  EXPECT_GE(ids.size(), 3u);
  EXPECT_EQ(wallet.state().consolidateRun->startCount, 200u);
  EXPECT_EQ(wallet.state().consolidateRun->phase, "done");
}

}  // namespace
}  // namespace tavro::engine::testing
