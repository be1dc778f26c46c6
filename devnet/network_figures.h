// Figures of the devnet's chain for the explorer's "/api/v1/info", derived
// so that a wallet's live lines read like a real network's.
#pragma once

#include <cstdint>

#include "devnet/chain_state.h"

namespace tavro::devnet {

// Evaluations a simulated miner is credited with per block.
inline constexpr double kHashesPerBlock = 1'000'000.0;
// Blocks looked at for the block rate.
inline constexpr size_t kHashrateWindowBlocks = 100;

// Hashes per second: the block rate over the last blocks times
// kHashesPerBlock; 0 before two blocks follow genesis or when they share a
// timestamp.
double estimatedHashrate(const ChainState& chain);

}  // namespace tavro::devnet
