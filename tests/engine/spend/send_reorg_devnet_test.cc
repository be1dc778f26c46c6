// A send whose block leaves the selected chain, on a live tavro-devnet: the
// wallet's balance follows the node's accepted state to the tavi, the
// activity keeps one entry (not confirmed when a conflicting spend won),
// and the wallet can send again.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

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
  for (int check = 0; check < 2; ++check) wallet.run(EngineTestPeer::recheckRecentSends(wallet.engine()));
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

}  // namespace
}  // namespace tavro::engine::testing
