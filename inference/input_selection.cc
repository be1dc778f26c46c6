/*
 * Picks the coins for an inference request, largest first. Ineligible coins are filtered out and
 * the rest are stably sorted by amount. Coins are then added until the total exceeds fee plus
 * reward plus marker and the change's storage-mass term fits beside the fixed reward and marker
 * terms. Sums run in 128-bit arithmetic and are narrowed to u64 only after the bounds checks.
 */
#include "inference/input_selection.h"

#include <algorithm>
#include <string>

#include "sdk/error.h"

namespace tavro::inference {
namespace {

using Wide = unsigned __int128;

// Prints a 128-bit value for error messages, since the standard conversions do not take one.
std::string toDecimal(Wide value) {
  if (value == 0) return "0";
  std::string digits;
  for (; value > 0; value /= 10) digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
  return digits;
}

// Uses integer division. Example: 12,500,000 gives 1e12 / 12,500,000 = 80,000, the whole limit on
// its own. An amount of zero adds no term.
uint64_t massTerm(Wide value) { return value == 0 ? 0 : static_cast<uint64_t>(kStorageMassParameter / value); }

bool eligible(const InferenceInput& coin, sdk::DaaScore currentDaaScore) {
  if (coin.blockDaaScore == 0) return false;
  // The sum is widened so that a score near the u64 maximum cannot wrap. With a current score of 0
  // the age is unknown, and the coin is kept.
  const bool tooYoung = coin.isCoinbase && currentDaaScore > 0 &&
                        static_cast<Wide>(coin.blockDaaScore) + kCoinbaseSelectionAge > currentDaaScore;
  return !tooYoung;
}

}  // namespace

InferenceSelection selectInferenceInputs(std::span<const InferenceInput> inputs, sdk::Tavi priorityFee,
                                         sdk::Tavi inferenceReward, sdk::DaaScore currentDaaScore,
                                         sdk::Tavi markerTavi) {
  std::vector<InferenceInput> candidates;
  for (const InferenceInput& coin : inputs) {
    if (eligible(coin, currentDaaScore)) candidates.push_back(coin);
  }
  // The sort is stable, so coins of equal amount keep the order the caller passed.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const InferenceInput& a, const InferenceInput& b) { return a.amountTavi > b.amountTavi; });

  // 128-bit sums: a hostile node could report amounts whose u64 sum wraps.
  const Wide needed = static_cast<Wide>(priorityFee) + inferenceReward + markerTavi;
  const uint64_t fixedTerms = massTerm(inferenceReward) + massTerm(markerTavi);
  const auto withinMassLimit = [&](Wide change) { return massTerm(change) + fixedTerms <= kStorageMassLimit; };

  InferenceSelection selection;
  Wide total = 0;
  for (const InferenceInput& coin : candidates) {
    selection.selected.push_back(coin);
    total += coin.amountTavi;
    // Example: with 100 needed and coins of 150 then 60, a change of 50 gives a term of 2e10, far
    // over the limit, so the loop goes on and adds the 60.
    if (total > needed && withinMassLimit(total - needed)) break;
  }
  if (total <= needed) {
    throw Error("Insufficient funds: need more than " + toDecimal(needed) + " tavi (have " + toDecimal(total) + ")");
  }
  const Wide change = total - needed;
  // The loop can run out of coins with change still too small. Only a request with a reward fails
  // here; with a zero reward, the small change is kept.
  if (inferenceReward > 0 && !withinMassLimit(change)) {
    throw Error(
        "change would be dust under the storage-mass limit; pool more/larger UTXOs (cannot fold change into fee: "
        "vault must stay at output[1])");
  }
  // The total is narrowed only at this point. Change is never larger than the total, so it fits as
  // well once the total does.
  if (total > UINT64_MAX) throw Error("Selected coins exceed the largest amount a transaction can carry.");
  selection.totalIn = static_cast<sdk::Tavi>(total);
  selection.changeTavi = static_cast<sdk::Tavi>(change);
  selection.markerTavi = markerTavi;
  return selection;
}

}  // namespace tavro::inference
