// The shape of the devnet's DAG and the rules that order it. Every block is
// blue (the devnet mines no hostile anticone), so:
//   - the selected parent of a block is its parent with the highest blue
//     score; equal scores go to the lower hash (bytes compared in order);
//   - its merge set is every block in its past that is neither its selected
//     parent nor in its selected parent's past, ordered by blue score and
//     then hash, which is a topological order;
//   - blue score = selected parent's blue score + 1 + size of the merge set
//     (the number of blocks in its past), and DAA score = selected parent's
//     DAA score + daaPerBlock * (1 + size of the merge set);
//   - the sink is the tip ranked first by the same rule as a selected parent.
// A line of blocks therefore keeps blue score +1 and DAA score +daaPerBlock
// per block. Blocks are numbered in the order they were added.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sdk/types.h"

namespace tavro::devnet {

class BlockDag {
 public:
  struct Placement {
    uint32_t selectedParent = 0;
    std::vector<uint32_t> mergeSet;  // without the selected parent, in merge order
    uint64_t blueScore = 0;
    uint64_t daaScore = 0;
  };
  struct Entry {
    sdk::Hash32 hash{};
    std::vector<uint32_t> parents;
    Placement placement;
  };

  BlockDag(const sdk::Hash32& genesis, uint64_t daaPerBlock);

  // Where a block with these distinct, known parents belongs.
  Placement place(std::span<const uint32_t> parents) const;

  // Adds a block placed by place(); returns its number.
  uint32_t add(const sdk::Hash32& hash, std::vector<uint32_t> parents, Placement placement);

  const Entry& at(uint32_t block) const { return entries_.at(block); }
  size_t size() const { return entries_.size(); }

  // Blocks without children, in the order they were added.
  const std::vector<uint32_t>& tips() const { return tips_; }
  uint32_t sink() const;

  // The selected chain from the genesis block up to `tip`.
  std::vector<uint32_t> selectedChain(uint32_t tip) const;

  // True when `a` ranks before `b` as a selected parent or sink.
  bool ranksBefore(uint32_t a, uint32_t b) const;

 private:
  uint64_t daaPerBlock_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> tips_;
};

}  // namespace tavro::devnet
