// A block of the devnet's chain. The devnet mines one chain of blocks, each
// with a single parent (its selected parent), so the DAG is a line.
#pragma once

#include <cstdint>
#include <vector>

#include "sdk/transaction.h"
#include "sdk/types.h"

namespace tavro::devnet {

struct Block {
  sdk::Hash32 hash{};
  sdk::Hash32 selectedParent{};  // all zero for the genesis block
  uint64_t daaScore = 0;
  uint64_t blueScore = 0;
  uint64_t timestampMs = 0;
  uint64_t nonce = 0;
  std::vector<sdk::Transaction> transactions;  // the coinbase first
  std::vector<sdk::Hash32> txIds;              // transactionId of each, same order

  bool isGenesis() const { return blueScore == 0; }
};

// BLAKE2b-256 keyed "BlockHash" over the header fields and the transaction
// ids; fills nothing, the caller stores it in `hash`.
sdk::Hash32 computeBlockHash(const Block& block);

}  // namespace tavro::devnet
