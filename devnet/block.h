// A block of the devnet's DAG. Its level-0 parents are `selectedParent`
// followed by `mergedParents`: every other tip the block merges. A block of
// a single line of blocks merges nothing besides its selected parent.
#pragma once

#include <cstdint>
#include <vector>

#include "sdk/transaction.h"
#include "sdk/types.h"

namespace tavro::devnet {

struct Block {
  sdk::Hash32 hash{};
  sdk::Hash32 selectedParent{};              // all zero for the genesis block
  std::vector<sdk::Hash32> mergedParents;    // the other level-0 parents, in the order mined
  uint64_t daaScore = 0;
  uint64_t blueScore = 0;
  uint64_t timestampMs = 0;
  uint64_t nonce = 0;
  std::vector<sdk::Transaction> transactions;  // the coinbase first
  std::vector<sdk::Hash32> txIds;              // transactionId of each, same order

  bool isGenesis() const { return blueScore == 0; }
};

// BLAKE2b-256 keyed "BlockHash" over the header fields and the transaction
// ids; fills nothing, the caller stores it in `hash`. The merged parents
// enter the header only when there are any, so a block of a line hashes as
// it always did.
sdk::Hash32 computeBlockHash(const Block& block);

}  // namespace tavro::devnet
