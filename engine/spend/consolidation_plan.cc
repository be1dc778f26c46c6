/*
 * Pure counting rules for consolidation: rounds and transactions to merge n coins, the slicing of
 * a round's coins into transactions, and what the run's limits still allow.
 */
#include "engine/spend/consolidation_plan.h"

#include <algorithm>

#include "engine/spend/payment_transaction.h"

namespace tavro::engine {

const std::string RUN_TX_LIMIT_MESSAGE = "Reached the limit of " + std::to_string(MAX_CONSOLIDATE_TXS) +
                                         " transactions per run, stopping here. Run Consolidate again to continue.";
const char kFeeLimitMessage[] =
    "Reached the fee amount you accepted, stopping here. Run Consolidate again to continue.";

int estimateRounds(uint64_t coinCount) {
  int rounds = 0;
  // Ceiling division by 80 on each pass: 6,401 → 81 → 2 → 1 takes 3 passes; 0 or 1 coins take
  // none, raised to 1 on return.
  for (uint64_t n = coinCount; n > 1 && rounds < MAX_CONSOLIDATE_ROUNDS; ++rounds) {
    n = (n + MAX_TX_INPUTS - 1) / MAX_TX_INPUTS;
  }
  return std::max(rounds, 1);
}

ConsolidateCost consolidateCostFor(uint64_t utxoCount) {
  ConsolidateCost cost;
  cost.utxoCount = utxoCount;
  uint64_t remaining = utxoCount;
  for (int step = 0; step < MAX_CONSOLIDATE_ROUNDS && remaining > 1; ++step) {
    const uint64_t full = remaining / MAX_TX_INPUTS;
    const uint64_t rest = remaining % MAX_TX_INPUTS;
    const uint64_t txs = full + (rest >= 2 ? 1 : 0);
    if (txs == 0) break;
    cost.txCount += txs;
    // A lone leftover is carried, not spent: 161 coins give 2 transactions plus the odd coin, so 3
    // remain, which one more transaction merges; txCount 3.
    remaining = txs + (rest == 1 ? 1 : 0);
  }
  cost.rounds = estimateRounds(utxoCount);
  cost.runs = std::max<uint64_t>(1, (cost.txCount + MAX_CONSOLIDATE_TXS - 1) / MAX_CONSOLIDATE_TXS);
  cost.feeTavi = cost.txCount * TAVRO_MIN_FEE;
  return cost;
}

std::vector<ChunkRange> chunkRanges(size_t coinCount) {
  std::vector<ChunkRange> chunks;
  for (size_t begin = 0; begin < coinCount; begin += MAX_TX_INPUTS) {
    const size_t size = std::min(MAX_TX_INPUTS, coinCount - begin);
    // Slices start at multiples of 80, so only the last can be short, and a single trailing coin
    // ends the list: 161 coins give [0,80) and [80,160).
    if (size == 1) break;
    chunks.push_back({begin, size});
  }
  return chunks;
}

size_t chunksWithinRunLimit(size_t chunks, uint64_t txsSubmitted) {
  // Clamps to 0 instead of letting the unsigned subtraction wrap.
  const uint64_t left = txsSubmitted >= MAX_CONSOLIDATE_TXS ? 0 : MAX_CONSOLIDATE_TXS - txsSubmitted;
  return static_cast<size_t>(std::min<uint64_t>(chunks, left));
}

size_t chunksWithinFeeLimit(size_t chunks, sdk::Tavi feeLimit, sdk::Tavi feePaid) {
  const uint64_t allowed = feeLimit <= feePaid ? 0 : (feeLimit - feePaid) / TAVRO_MIN_FEE;
  return static_cast<size_t>(std::min<uint64_t>(chunks, allowed));
}

}  // namespace tavro::engine
