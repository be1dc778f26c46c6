// A send whose block leaves the selected chain, on a live tavro-devnet: the
// wallet's balance follows the node's accepted state to the tavi, the
// activity keeps one entry (not confirmed when a conflicting spend won),
// and the wallet can send again.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <set>

#include "engine/send_test_support.h"
#include "engine/support/engine_error.h"

namespace tavro::engine::testing {
namespace {

using namespace std::chrono_literals;

sdk::Tavi balanceTotal(const EngineState& s) { return s.balance.mature + s.balance.pending; }

struct ReorgCase {
  const char* name;
  bool withConflict;
};

class SendThroughReorg : public ::testing::TestWithParam<ReorgCase> {};

TEST_P(SendThroughReorg, TheWalletFollowsTheNodesAcceptedState) {
  DevnetWallet wallet({"--block-ms", "0"});
  const std::string destination = otherDevnetAddress();
  wallet.fund(2, kTvo);
  ASSERT_TRUE(wallet.pump([&] { return balanceTotal(wallet.state()) == 2 * kTvo; }, 30s));

  std::vector<std::string> ids = wallet.run(wallet.engine().send(destination, kTvo / 2));
  ASSERT_EQ(ids.size(), 1u);
  wallet.mine(3);  // the first accepts it
  const sdk::Tavi afterSend = 2 * kTvo - kTvo / 2 - TAVRO_MIN_FEE;
  ASSERT_TRUE(wallet.pump([&] { return balanceTotal(wallet.state()) == afterSend; }, 30s));

  nlohmann::json reorg = wallet.reorg(3, GetParam().withConflict ? std::optional(ids[0]) : std::nullopt);
  wallet.mine(1);  // merges the replaced branch again
  // With the conflict the spend lost: its inputs came back to the wallet
  // less the fee, and nothing reached the destination.
  const sdk::Tavi expected = GetParam().withConflict ? 2 * kTvo - TAVRO_MIN_FEE : afterSend;
  EXPECT_EQ(wallet.balanceOf(wallet.address()), expected) << reorg.dump();
  EXPECT_EQ(wallet.balanceOf(destination), GetParam().withConflict ? 0 : kTvo / 2);
  EXPECT_TRUE(wallet.pump([&] { return balanceTotal(wallet.state()) == expected; }, 30s))
      << "engine " << balanceTotal(wallet.state()) << ", node " << expected;
  std::vector<ActivityEntry> activity = wallet.engine().readLocalActivity();
  ASSERT_EQ(activity.size(), 1u);
  EXPECT_EQ(activity[0].id, ids[0]);
  // The lost send is marked on the second check in a row; one merged again
  // stays as it was through as many checks.
  for (int check = 0; check < 2; ++check) wallet.run(wallet.engine().activity().recheckRecentSends());
  const bool conflict = GetParam().withConflict;
  EXPECT_TRUE(wallet.pump([&] { return wallet.engine().readLocalActivity().at(0).notConfirmed == conflict; }, 20s));
  activity = wallet.engine().readLocalActivity();
  ASSERT_EQ(activity.size(), 1u);
  EXPECT_EQ(activity[0].notConfirmed, conflict);
  EXPECT_FALSE(activity[0].unconfirmed);

  // A new send spends what the node now holds.
  ASSERT_EQ(wallet.run(wallet.engine().send(destination, kTvo / 4)).size(), 1u);
  wallet.mine(1);
  EXPECT_TRUE(wallet.pump([&] { return balanceTotal(wallet.state()) == expected - kTvo / 4 - TAVRO_MIN_FEE; }, 30s));
  EXPECT_EQ(wallet.balanceOf(destination), (GetParam().withConflict ? 0 : kTvo / 2) + kTvo / 4);
  activity = wallet.engine().readLocalActivity();
  ASSERT_EQ(activity.size(), 2u);
  EXPECT_FALSE(activity[0].notConfirmed);
  EXPECT_EQ(activity[1].notConfirmed, conflict);
}

INSTANTIATE_TEST_SUITE_P(Devnet, SendThroughReorg,
                         ::testing::Values(ReorgCase{"WithoutConflict", false}, ReorgCase{"WithConflict", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The node takes a payment in but its answer is lost, and the chain turns
// (with or without a conflicting spend of the same coin) at a chosen moment
// of the wallet's lookup: the devnet holds the answers and lets them go.
// The lookup cannot tell a conflicting spend from the payment (both leave
// the coin spent, and the payment's block is still known), so the payment
// settles as sent; the check of recent sends then marks it not confirmed,
// and the balance is the node's to the tavi.
enum class LookupMoment {
  BeforeTheLookup,     // the chain turns while the first answer is held; the lookup asks after
  WhileTheLookupAsks,  // the node answered the lookup before the turn; the wallet reads that answer after it
  LookupAnswerLost,    // the lookup's answer is lost too: the status poll settles it later
};

struct LostAnswerCase {
  const char* name;
  LookupMoment moment;
  bool withConflict;
};

class SendLostThroughReorg : public ::testing::TestWithParam<LostAnswerCase> {};

TEST_P(SendLostThroughReorg, TheWalletEndsWhereTheNodeDid) {
  const LostAnswerCase& scenario = GetParam();
  DevnetWallet wallet({"--block-ms", "0"});
  const std::string destination = otherDevnetAddress();
  wallet.fund(2, kTvo);
  ASSERT_TRUE(wallet.pump([&] { return balanceTotal(wallet.state()) == 2 * kTvo; }, 30s));

  wallet.holdSubmissions(scenario.moment == LookupMoment::BeforeTheLookup ? 1 : 2);
  std::future<std::vector<std::string>> sent = boost::asio::co_spawn(
      wallet.engine().executor(), wallet.engine().send(destination, kTvo / 2), boost::asio::use_future);
  ASSERT_TRUE(wallet.pumpUntilHeld(1));
  std::vector<ActivityEntry> activity = wallet.engine().readLocalActivity();
  ASSERT_EQ(activity.size(), 1u);
  const std::string id = activity[0].id;
  wallet.mine(1);  // accepts the payment
  auto turn = [&] {
    wallet.reorg(1, scenario.withConflict ? std::optional(id) : std::nullopt);
    wallet.mine(1);  // merges the replaced block again
  };
  if (scenario.moment == LookupMoment::BeforeTheLookup) turn();
  wallet.releaseSubmissions(false);
  if (scenario.moment != LookupMoment::BeforeTheLookup) {
    ASSERT_TRUE(wallet.pumpUntilHeld(1)) << "the wallet did not ask the node again";
    turn();
    wallet.releaseSubmissions(scenario.moment == LookupMoment::WhileTheLookupAsks);
  }
  ASSERT_TRUE(wallet.pump([&] { return sent.wait_for(0s) == std::future_status::ready; }, 60s));
  if (scenario.moment == LookupMoment::LookupAnswerLost) {
    try {
      sent.get();
      ADD_FAILURE() << "a payment whose every answer was lost was told as sent";
    } catch (const EngineError& unknown) {
      EXPECT_EQ(unknown.kind(), ErrorKind::OutcomeUnknown) << unknown.what();
    }
    EXPECT_TRUE(wallet.pump([&] { return wallet.engine().submissions().lost().empty(); }, 60s));
  } else {
    EXPECT_EQ(sent.get(), std::vector<std::string>{id});
  }

  // The node's view: with the conflict nothing reached the destination and
  // the coin came back less the conflicting spend's fee.
  const sdk::Tavi expected = scenario.withConflict ? 2 * kTvo - TAVRO_MIN_FEE : 2 * kTvo - kTvo / 2 - TAVRO_MIN_FEE;
  EXPECT_EQ(wallet.balanceOf(wallet.address()), expected);
  EXPECT_EQ(wallet.balanceOf(destination), scenario.withConflict ? 0 : kTvo / 2);
  EXPECT_TRUE(wallet.pump([&] { return balanceTotal(wallet.state()) == expected; }, 30s))
      << "engine " << balanceTotal(wallet.state()) << ", node " << expected;
  for (int check = 0; check < 2; ++check) wallet.run(wallet.engine().activity().recheckRecentSends());
  EXPECT_TRUE(wallet.pump(
      [&] { return wallet.engine().readLocalActivity().at(0).notConfirmed == scenario.withConflict; }, 20s));
  activity = wallet.engine().readLocalActivity();
  ASSERT_EQ(activity.size(), 1u);
  EXPECT_EQ(activity[0].id, id);
  EXPECT_FALSE(activity[0].unconfirmed);
  EXPECT_TRUE(wallet.engine().submissions().lost().empty());

  // A new send spends what the node holds now, and no coin is in two entries.
  ASSERT_EQ(wallet.run(wallet.engine().send(destination, kTvo / 4)).size(), 1u);
  wallet.mine(1);
  EXPECT_TRUE(wallet.pump([&] { return balanceTotal(wallet.state()) == expected - kTvo / 4 - TAVRO_MIN_FEE; }, 30s));
  activity = wallet.engine().readLocalActivity();
  ASSERT_EQ(activity.size(), 2u);
  EXPECT_FALSE(activity[0].notConfirmed);
  std::set<std::string> spent;
  for (const ActivityEntry& entry : activity) {
    for (const std::string& coin : entry.spends) EXPECT_TRUE(spent.insert(coin).second) << coin << " spent twice";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devnet, SendLostThroughReorg,
    ::testing::Values(LostAnswerCase{"TurnBeforeTheLookup", LookupMoment::BeforeTheLookup, false},
                      LostAnswerCase{"ConflictBeforeTheLookup", LookupMoment::BeforeTheLookup, true},
                      LostAnswerCase{"TurnWhileTheLookupAsks", LookupMoment::WhileTheLookupAsks, false},
                      LostAnswerCase{"ConflictWhileTheLookupAsks", LookupMoment::WhileTheLookupAsks, true},
                      LostAnswerCase{"ConflictAndTheLookupAnswerLost", LookupMoment::LookupAnswerLost, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro::engine::testing
