// The arithmetic of consolidation: how many rounds and transactions merging
// n coins takes, how a round's coins are cut into transactions, and how many
// of those a run may still send under its limits. Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/types.h"

namespace tavro::engine {

inline constexpr int MAX_CONSOLIDATE_ROUNDS = 12;
inline constexpr uint64_t MAX_CONSOLIDATE_TXS = 6000;
inline constexpr size_t SUBMIT_CONCURRENCY = 8;

// The run's note when it stops at MAX_CONSOLIDATE_TXS.
extern const std::string RUN_TX_LIMIT_MESSAGE;
// The run's note when the fee the user accepted is used up.
extern const char kFeeLimitMessage[];

// How often n can be replaced by ceil(n / 80) while above 1, at most
// MAX_CONSOLIDATE_ROUNDS; at least 1. 0, 1, 2 and 80 coins give 1; 81 and
// 6,400 give 2; 6,401 gives 3.
int estimateRounds(uint64_t coinCount);

struct ConsolidateCost {
  uint64_t utxoCount = 0;
  uint64_t txCount = 0;
  int rounds = 1;
  uint64_t runs = 1;
  uint64_t txsPerRun = MAX_CONSOLIDATE_TXS;
  sdk::Tavi feeTavi = 0;
};

// What merging `utxoCount` coins costs, round by round: each round spends
// the full slices of 80 and a leftover of 2 or more, carrying a single
// leftover coin into the next round.
ConsolidateCost consolidateCostFor(uint64_t utxoCount);

// One transaction's coins: [begin, begin + size) of the round's list.
struct ChunkRange {
  size_t begin = 0;
  size_t size = 0;
  bool operator==(const ChunkRange&) const = default;
};

// Consecutive slices of up to 80 coins in list order; a last slice of a
// single coin is left for a later round.
std::vector<ChunkRange> chunkRanges(size_t coinCount);

// How many of `chunks` the run may still send: at most
// MAX_CONSOLIDATE_TXS − txsSubmitted.
size_t chunksWithinRunLimit(size_t chunks, uint64_t txsSubmitted);

// How many of `chunks` the accepted fee still pays for: (feeLimit − feePaid)
// ÷ TAVRO_MIN_FEE, rounded down (none when the fee is used up).
size_t chunksWithinFeeLimit(size_t chunks, sdk::Tavi feeLimit, sdk::Tavi feePaid);

}  // namespace tavro::engine
