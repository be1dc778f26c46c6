#include "devnet/network_figures.h"

#include <algorithm>

namespace tavro::devnet {

double estimatedHashrate(const ChainState& chain) {
  const auto& blocks = chain.blocks();
  // The genesis block's time is fixed, not when the devnet started: leave it out.
  const size_t count = std::min(blocks.size() - 1, kHashrateWindowBlocks + 1);
  if (count < 2) return 0;
  const uint64_t last = blocks.back().timestampMs;
  const uint64_t first = blocks[blocks.size() - count].timestampMs;
  if (last <= first) return 0;
  const double seconds = static_cast<double>(last - first) / 1000.0;
  return static_cast<double>(count - 1) / seconds * kHashesPerBlock;
}

}  // namespace tavro::devnet
