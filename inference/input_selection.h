// Choosing the coins that pay an inference request so that the transaction
// stays under the storage-mass limit. The vault must stay at output 1 and the
// change at output 0, so change can never be folded into the fee: the change
// has to be large enough on its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sdk/types.h"

namespace tavro::inference {

// Numerator of each output's storage-mass term, and the bound on their sum.
inline constexpr uint64_t kStorageMassParameter = 1'000'000'000'000;
inline constexpr uint64_t kStorageMassLimit = 80'000;
// A coinbase coin younger than this many DAA is never selected.
inline constexpr uint64_t kCoinbaseSelectionAge = 1000;
// Amount of the marker output of a public request flagged private.
inline constexpr sdk::Tavi kPrivateMarkerTavi = 50'000'000;

// One coin offered to selection.
struct InferenceInput {
  sdk::Hash32 transactionId{};
  uint32_t index = 0;
  sdk::Tavi amountTavi = 0;
  sdk::ScriptPublicKey scriptPublicKey;
  sdk::DaaScore blockDaaScore = 0;
  bool isCoinbase = false;
};

struct InferenceSelection {
  std::vector<InferenceInput> selected;  // in selection order
  sdk::Tavi totalIn = 0;
  sdk::Tavi changeTavi = 0;
  sdk::Tavi markerTavi = 0;
  bool dropChange = false;  // always false: the change output is never dropped
};

// Takes the largest eligible coins first until the change is positive and
// C/change + C/reward + C/marker <= 80,000 (a zero reward or marker adds no
// term). Coins with DAA score 0, and coinbase coins younger than 1000 DAA
// when `currentDaaScore` is known (above 0), are not eligible.
// Throws tavro::Error:
//   "Insufficient funds: need more than {needed} tavi (have {total})"
//     (needed = fee + reward + marker), or
//   "change would be dust under the storage-mass limit; pool more/larger UTXOs
//    (cannot fold change into fee: vault must stay at output[1])".
InferenceSelection selectInferenceInputs(std::span<const InferenceInput> inputs, sdk::Tavi priorityFee,
                                         sdk::Tavi inferenceReward, sdk::DaaScore currentDaaScore,
                                         sdk::Tavi markerTavi = 0);

}  // namespace tavro::inference
