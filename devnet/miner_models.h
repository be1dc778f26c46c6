// Which models the simulated miners serve, and under which chat tier. The
// models themselves are the network's model table (inference/models.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "inference/models.h"

namespace tavro::devnet {

inline constexpr uint32_t kChatTierCount = 5;

// The model with this id (any letter case), or nullptr.
const inference::InferenceModel* findModelById(std::string_view modelIdHex);

// The chat tier of miner `index`: index % 5.
uint32_t tierOfMiner(uint32_t index);

// The models miner `index` serves: its tier's chat model, plus one more for
// some tiers, so that every model of the table has a server once five or
// more miners run.
std::vector<const inference::InferenceModel*> modelsOfMiner(uint32_t index);

// Memory one shard of a tier's model needs, for the availability figures.
uint32_t tierVramGb(uint32_t tier);

}  // namespace tavro::devnet
