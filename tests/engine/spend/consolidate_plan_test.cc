/*
 * Checks the pure planning arithmetic for consolidation. Each transaction merges at most 80 coins,
 * and a lone coin left over is carried into the next round rather than spent alone. A run holds at
 * most 6000 transactions, and each transaction costs 30,000,000 tavi. Round counts, costs, chunk
 * ranges and the run and fee caps are each checked against hand-worked figures.
 */
#include <gtest/gtest.h>

#include "engine/spend/consolidation_plan.h"

namespace tavro::engine {
namespace {

TEST(ConsolidatePlan, EstimateRoundsCountsMergesUntilOneCoin) {
  // 81 coins give one transaction of 80 plus one carried coin, so two coins need a second round.
  // 6401 coins give 80 new coins plus 1 carried, which is 81, then 2, then 1, so three rounds.
  // 512001 is 80³+1 and needs a fourth round.
  const std::pair<uint64_t, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {80, 1}, {81, 2}, {6400, 2}, {6401, 3}, {512001, 4}};
  for (const auto& [coins, rounds] : cases) EXPECT_EQ(estimateRounds(coins), rounds) << coins << " coins";
}

TEST(ConsolidatePlan, CostCarriesSingleLeftoversIntoTheNextRound) {
  ConsolidateCost cost = consolidateCostFor(6401);
  EXPECT_EQ(cost.utxoCount, 6401u);
  EXPECT_EQ(cost.txCount, 82u);  // 80 (one carried), 1 for 81 (one carried), 1 for 2
  EXPECT_EQ(cost.rounds, 3);
  EXPECT_EQ(cost.runs, 1u);
  EXPECT_EQ(cost.txsPerRun, 6000u);
  // 82 transactions at 30,000,000 tavi each.
  EXPECT_EQ(cost.feeTavi, 2'460'000'000u);
}

TEST(ConsolidatePlan, CostOfTooFewCoinsAndOfSeveralRuns) {
  EXPECT_EQ(consolidateCostFor(0).txCount, 0u);
  EXPECT_EQ(consolidateCostFor(1).txCount, 0u);
  EXPECT_EQ(consolidateCostFor(1).runs, 1u);
  EXPECT_EQ(consolidateCostFor(2).txCount, 1u);
  // 480,000 coins: 6000 + 75 + 1 transactions, more than one run holds.
  ConsolidateCost big = consolidateCostFor(480'000);
  EXPECT_EQ(big.txCount, 6076u);
  EXPECT_EQ(big.runs, 2u);
}

TEST(ConsolidatePlan, ChunksLeaveALastSingleCoinForLater) {
  // 161 coins leave index 160 alone for later, while 162 leaves two, which still make a chunk.
  EXPECT_EQ(chunkRanges(161), (std::vector<ChunkRange>{{0, 80}, {80, 80}}));
  EXPECT_EQ(chunkRanges(81), (std::vector<ChunkRange>{{0, 80}}));
  EXPECT_EQ(chunkRanges(162), (std::vector<ChunkRange>{{0, 80}, {80, 80}, {160, 2}}));
  EXPECT_EQ(chunkRanges(3), (std::vector<ChunkRange>{{0, 3}}));
  EXPECT_TRUE(chunkRanges(1).empty());
  EXPECT_TRUE(chunkRanges(0).empty());
}

TEST(ConsolidatePlan, RunAndFeeLimitsCapTheChunks) {
  EXPECT_EQ(chunksWithinRunLimit(10, 0), 10u);
  // The run limit is 6000, so 5995 already submitted leaves room for 5.
  EXPECT_EQ(chunksWithinRunLimit(10, 5995), 5u);
  EXPECT_EQ(chunksWithinRunLimit(10, 6000), 0u);

  // 59,999,999 tavi pays for exactly one transaction of 30,000,000.
  EXPECT_EQ(chunksWithinFeeLimit(2, 59'999'999, 0), 1u);
  EXPECT_EQ(chunksWithinFeeLimit(2, 59'999'999, 30'000'000), 0u);
  EXPECT_EQ(chunksWithinFeeLimit(5, 60'000'000, 0), 2u);
  EXPECT_EQ(chunksWithinFeeLimit(5, 10, 30'000'000), 0u);  // already paid more than accepted
}

TEST(ConsolidatePlan, RunLimitMessageNamesTheLimit) {
  EXPECT_EQ(RUN_TX_LIMIT_MESSAGE,
            "Reached the limit of 6000 transactions per run, stopping here. Run Consolidate again to continue.");
}

}  // namespace
}  // namespace tavro::engine
