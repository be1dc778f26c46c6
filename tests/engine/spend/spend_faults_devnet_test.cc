// A node that fails while a payment or a consolidation is being submitted:
// whatever the answer, the wallet's on-chain total, the payments and the
// fees must balance with the activity, and a lost answer must neither be
// reported as a failure for a transaction on chain nor lead to paying twice.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <optional>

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
      for (const json& request : fault.faults) wallet.fault(request);
    });
  }
  ~FaultAtSubmission() { unsubscribe_(); }
  bool fired() const { return fired_; }

 private:
  bool fired_ = false;
  std::function<void()> unsubscribe_;
};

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
      [&] { return wallet.state().lostSubmissions.empty() && !anyUnconfirmed(wallet.engine().readLocalActivity()); },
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
    {
      FaultAtSubmission trigger(wallet, fault);
      failure = failureOf(wallet, wallet.engine().send(destination, kTvo));
      EXPECT_TRUE(trigger.fired());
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
    expectBalanced(wallet, start, destination);
    EXPECT_LE(countOf(wallet.engine().readLocalActivity(), "outgoing"), 1u);  // never paid twice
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
