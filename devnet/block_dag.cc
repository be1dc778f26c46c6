/*
 * Places new blocks in the DAG and keeps track of its tips. place() picks the selected parent with
 * ranksBefore(), collects the merge set by walking back from the parents until it reaches the
 * selected parent's past, and derives both scores from these. add() stores a Placement as given,
 * without recomputing it, under the next number, and replaces the block's parents among the tips.
 * sink() and selectedChain() read only what add() stored.
 */
#include "devnet/block_dag.h"

#include <algorithm>
#include <queue>
#include <unordered_set>

#include "sdk/error.h"

namespace tavro::devnet {
namespace {

// The past of one block, explored lazily from the top: blue scores fall
// strictly along parent links, so once every unexplored block scores below
// `b`, membership of any block scoring `b` is settled.
class LazyPast {
 public:
  // The top block is pushed first, so the first contains() call pops it and it counts as part of
  // its own past.
  LazyPast(const BlockDag& dag, uint32_t top) : dag_(dag) { push(top); }

  // Pops every frontier block whose blue score is at least the asked block's into the past and
  // queues its parents. State carries over between calls, so a later call with a lower score
  // continues where the earlier ones stopped.
  bool contains(uint32_t block) {
    uint64_t blue = dag_.at(block).placement.blueScore;
    while (!frontier_.empty() && frontier_.top().first >= blue) {
      uint32_t next = frontier_.top().second;
      frontier_.pop();
      past_.insert(next);
      for (uint32_t parent : dag_.at(next).parents) push(parent);
    }
    return past_.contains(block);
  }

 private:
  void push(uint32_t block) {
    // seen_ keeps a block reached through two children from entering the frontier twice.
    if (seen_.insert(block).second) frontier_.emplace(dag_.at(block).placement.blueScore, block);
  }

  const BlockDag& dag_;
  std::priority_queue<std::pair<uint64_t, uint32_t>> frontier_;
  std::unordered_set<uint32_t> seen_;
  std::unordered_set<uint32_t> past_;  // includes the top block itself
};

}  // namespace

// The genesis block is number 0, with no parents and an all-zero placement, and starts as the only
// tip.
BlockDag::BlockDag(const sdk::Hash32& genesis, uint64_t daaPerBlock) : daaPerBlock_(daaPerBlock) {
  entries_.push_back({genesis, {}, {}});
  tips_.push_back(0);
}

bool BlockDag::ranksBefore(uint32_t a, uint32_t b) const {
  const Entry& x = entries_.at(a);
  const Entry& y = entries_.at(b);
  // A higher blue score ranks first; on equal scores the lower hash wins. For example, of two tips
  // at blue score 5, the one whose hash is smaller ranks first.
  if (x.placement.blueScore != y.placement.blueScore) return x.placement.blueScore > y.placement.blueScore;
  return x.hash < y.hash;
}

BlockDag::Placement BlockDag::place(std::span<const uint32_t> parents) const {
  if (parents.empty()) throw Error("a block needs at least one parent");
  Placement placement;
  placement.selectedParent = parents.front();
  for (uint32_t parent : parents) {
    // The bounds check comes before ranksBefore(), so an unknown number throws Error instead of
    // failing inside entries_.at().
    if (parent >= entries_.size()) throw Error("unknown parent block");
    if (ranksBefore(parent, placement.selectedParent)) placement.selectedParent = parent;
  }
  // The selected parent's past includes the selected parent itself, so it never enters the merge
  // set.
  LazyPast selectedPast(*this, placement.selectedParent);
  std::unordered_set<uint32_t> merged;
  std::vector<uint32_t> pending(parents.begin(), parents.end());
  while (!pending.empty()) {
    uint32_t block = pending.back();
    pending.pop_back();
    // Walks back from every parent, stopping at blocks already merged or already in the selected
    // parent's past.
    if (merged.contains(block) || selectedPast.contains(block)) continue;
    merged.insert(block);
    for (uint32_t parent : entries_[block].parents) pending.push_back(parent);
  }
  placement.mergeSet.assign(merged.begin(), merged.end());
  // Parents always score lower than their children, so ascending blue score puts every block after
  // its parents; the hash only breaks ties.
  std::sort(placement.mergeSet.begin(), placement.mergeSet.end(), [this](uint32_t a, uint32_t b) {
    const Entry& x = entries_[a];
    const Entry& y = entries_[b];
    if (x.placement.blueScore != y.placement.blueScore) return x.placement.blueScore < y.placement.blueScore;
    return x.hash < y.hash;
  });
  const Placement& selected = entries_[placement.selectedParent].placement;
  // Example: a selected parent at blue 10 and DAA 20, a merge set of 2 and daaPerBlock 1 give blue
  // 13 and DAA 23.
  const uint64_t blocks = 1 + placement.mergeSet.size();
  placement.blueScore = selected.blueScore + blocks;
  placement.daaScore = selected.daaScore + daaPerBlock_ * blocks;
  return placement;
}

uint32_t BlockDag::add(const sdk::Hash32& hash, std::vector<uint32_t> parents, Placement placement) {
  const auto number = static_cast<uint32_t>(entries_.size());
  // The new block's parents stop being tips and the block becomes the newest tip, so tips_ is
  // never empty.
  std::erase_if(tips_, [&](uint32_t tip) { return std::find(parents.begin(), parents.end(), tip) != parents.end(); });
  tips_.push_back(number);
  entries_.push_back({hash, std::move(parents), std::move(placement)});
  return number;
}

uint32_t BlockDag::sink() const {
  // front() always exists, because the constructor and each add() push a tip.
  uint32_t best = tips_.front();
  for (uint32_t tip : tips_) {
    if (ranksBefore(tip, best)) best = tip;
  }
  return best;
}

// Walks selected parents down to block 0, then reverses, so the result starts at genesis and ends
// at `tip`, both included.
std::vector<uint32_t> BlockDag::selectedChain(uint32_t tip) const {
  std::vector<uint32_t> chain{tip};
  while (chain.back() != 0) chain.push_back(entries_.at(chain.back()).placement.selectedParent);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace tavro::devnet
