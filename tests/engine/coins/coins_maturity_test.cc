// Which coins may be spent, and how the asked-for maturity grows.
#include <gtest/gtest.h>

#include "engine/coins/maturity.h"

namespace tavro::engine {
namespace {

// Fills every byte of the transaction id with id, which the tests read back from the first byte.
CoinRecord coin(uint8_t id, Tavi amount, DaaScore blockDaa, bool coinbase = false) {
  CoinRecord c;
  c.outpoint.transactionId.fill(id);
  c.amount = amount;
  c.blockDaaScore = blockDaa;
  c.isCoinbase = coinbase;
  return c;
}

TEST(Maturity, TableOfAges) {
  const MaturityRule rule;  // 1000 for mining rewards, 16 for the rest
  struct Case {
    DaaScore daa;
    DaaScore blockDaa;
    bool coinbase;
    bool strict;
    bool mature;
  };
  // Age is daa minus blockDaa. A lenient read passes any coin that is not a mining reward, even
  // one that is too young or from a future block. A mining reward always needs age 1000, and a
  // strict read needs age 16 for other coins.
  const Case cases[] = {
      {1015, 1000, false, false, true},   // age 15, not strict
      {1015, 1000, false, true, false},   // age 15, strict
      {1016, 1000, false, true, true},    // age 16
      {1016, 1000, false, false, true},
      {1999, 1000, true, false, false},   // mining reward of age 999
      {1999, 1000, true, true, false},
      {2000, 1000, true, false, true},    // age 1000
      {2000, 1000, true, true, true},
      {1000, 1001, false, false, true},   // future block, lenient read
      {1000, 1001, false, true, false},   // future block: never mature
      {1000, 5000, true, false, false},
      {0, 0, false, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isMature(coin(1, 1, c.blockDaa, c.coinbase), c.daa, rule, c.strict), c.mature)
        << "daa " << c.daa << " block " << c.blockDaa << " coinbase " << c.coinbase << " strict " << c.strict;
  }
}

TEST(Maturity, FutureBlockStaysImmatureEvenWithZeroMaturity) {
  // The signed age must not wrap around to a huge unsigned one.
  EXPECT_FALSE(isMature(coin(1, 1, 1001), 1000, MaturityRule{0, 0}, true));
  // Age 0 meets a maturity of 0.
  EXPECT_TRUE(isMature(coin(1, 1, 1000), 1000, MaturityRule{0, 0}, true));
}

TEST(Maturity, SpendableCoinsFilterAndSortLargestFirstKeepingNodeOrder) {
  std::vector<CoinRecord> coins = {coin(1, 5, 0), coin(2, 9, 0), coin(3, 5, 0), coin(4, 9, 995, true),
                                   coin(5, 5, 0), coin(6, 7, 2000)};
  // At DAA 1000, coin 4 is a mining reward of age 5 and is dropped. The rest sort by amount,
  // largest first: 9, 7, 5, 5, 5, with the three coins of 5 in their listed order.
  std::vector<CoinRecord> kept = spendableCoins(coins, 1000, MaturityRule{}, false);
  std::vector<int> ids;
  for (const CoinRecord& c : kept) ids.push_back(c.outpoint.transactionId[0]);
  // the young mining reward (4) is gone; the future coin (6) stays when not strict
  EXPECT_EQ(ids, (std::vector<int>{2, 6, 1, 3, 5}));

  ids.clear();
  // A strict read also drops coin 6, whose block lies in the future.
  for (const CoinRecord& c : spendableCoins(coins, 1000, MaturityRule{}, true)) ids.push_back(c.outpoint.transactionId[0]);
  EXPECT_EQ(ids, (std::vector<int>{2, 1, 3, 5}));
}

TEST(Maturity, UnknownDaaKeepsEveryCoinMiningRewardsIncluded) {
  std::vector<CoinRecord> coins = {coin(1, 1, 10'000, true), coin(2, 3, 10'000)};
  // With no DAA, even a mining reward from block 10,000 is kept; sorting still puts amount 3
  // first.
  std::vector<CoinRecord> kept = spendableCoins(coins, std::nullopt, MaturityRule{}, false);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].amount, 3u);
}

TEST(Maturity, EscalationSequences) {
  MaturityRule rule;
  std::vector<DaaScore> user;
  while (escalateMaturity(rule, "input is not mature")) user.push_back(rule.userTxMaturity);
  EXPECT_EQ(user, (std::vector<DaaScore>{32, 64, 128, 256, 512, 1024, 2048, 4096}));
  EXPECT_EQ(rule.coinbaseMaturity, COINBASE_MATURITY);

  std::vector<DaaScore> mining;
  // The mining-reward messages alternate their case. Doubling from 1000 gives 16000, then caps at
  // 16384 instead of 32000, and the next call returns false.
  while (escalateMaturity(rule, mining.size() % 2 ? "COINBASE too young" : "immature Coinbase input")) {
    mining.push_back(rule.coinbaseMaturity);
  }
  EXPECT_EQ(mining, (std::vector<DaaScore>{2000, 4000, 8000, 16000, 16384}));
  EXPECT_FALSE(escalateMaturity(rule, "coinbase"));
  EXPECT_EQ(rule.coinbaseMaturity, MAX_ADAPTIVE_COINBASE_MATURITY);
  EXPECT_EQ(rule.userTxMaturity, MAX_ADAPTIVE_MATURITY);
}

TEST(Maturity, RecognisesRejectionForms) {
  const std::pair<const char*, bool> cases[] = {
      {"transaction input 0 is not yet mature", true},
      {"input NOT MATURE", true},
      {"coin is not really yet mature", true},    // 12 characters between
      {"coin is not quite fully mature", false},  // 13 characters between
      {"not\nmature", false},                            // line break between
      {"sequence lock not satisfied", true},
      {"Sequence Lock", true},
      {"coinbase output is immature", true},
      {"Coinbase maturity not reached", true},
      {"insufficient funds", false},
      {"transaction already in mempool", false},
      {"", false},
  };
  // "not" and "mature" match with up to 12 characters between them, on one line and in any case.
  // Messages naming a sequence lock or coinbase maturity also count.
  for (const auto& [message, expected] : cases) EXPECT_EQ(isMaturityRejection(message), expected) << message;
}

}  // namespace
}  // namespace tavro::engine
