// A mining reward counted as mature, on a live tavro-devnet whose selected
// chain then changes: the reward's age follows the chain block that accepts
// it, so one whose block left the chain and was merged again is young once
// more and cannot be spent until it matures again.
#include <gtest/gtest.h>

#include "engine/send_test_support.h"

namespace tavro::engine::testing {
namespace {

using namespace std::chrono_literals;

struct MaturityCase {
  const char* name;
  uint32_t depth;        // reorganised below the sink
  bool staysSpendable;   // whether the reward's block stays on the chain
};

class MaturityThroughReorg : public ::testing::TestWithParam<MaturityCase> {};

TEST_P(MaturityThroughReorg, TheRewardIsSpendableOnlyWhileOldEnough) {
  // Two blocks of 500 DAA make a reward mature (1,000 DAA).
  DevnetWallet wallet({"--block-ms", "0", "--daa-per-block", "500", "--miners", "0"});
  const std::string destination = otherDevnetAddress();
  constexpr sdk::Tavi kReward = kTvo / 10;
  wallet.fund(10, kReward, /*coinbase=*/true);
  wallet.mine(2);
  ASSERT_TRUE(wallet.pump([&] { return wallet.state().balance == Balance{10 * kReward, 0}; }, 30s));

  // The reward's block is two below the sink: a reorganisation from deeper
  // replaces it, and the next block merges it at its own, later score.
  wallet.reorg(GetParam().depth);
  wallet.mine(1);
  const Balance expected = GetParam().staysSpendable ? Balance{10 * kReward, 0} : Balance{0, 10 * kReward};
  EXPECT_TRUE(wallet.pump([&] { return wallet.state().balance == expected; }, 30s))
      << "mature " << wallet.state().balance.mature << ", pending " << wallet.state().balance.pending;
  if (GetParam().staysSpendable) {
    EXPECT_EQ(wallet.run(wallet.engine().send(destination, kReward)).size(), 1u);
    return;
  }
  try {
    wallet.run(wallet.engine().send(destination, kReward));
    ADD_FAILURE() << "a reward too young again was spent";
  } catch (const EngineError& refused) {
    EXPECT_STREQ(refused.what(), kNoSpendableCoins.text);
  }
  EXPECT_TRUE(wallet.engine().readLocalActivity().empty());

  // Old enough again: spendable.
  wallet.mine(2);
  ASSERT_TRUE(wallet.pump([&] { return wallet.state().balance == Balance{10 * kReward, 0}; }, 30s));
  EXPECT_EQ(wallet.run(wallet.engine().send(destination, kReward)).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Devnet, MaturityThroughReorg,
                         ::testing::Values(MaturityCase{"BlockStaysOnTheChain", 2, true},
                                           MaturityCase{"BlockLeavesTheChain", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro::engine::testing
