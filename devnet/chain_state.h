// The devnet's chain: blocks, the UTXO set with its address index, the
// mempool, per-address history and the lookups the RPC and web services
// need. Single-threaded: every call happens on the node's event thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "devnet/block.h"
#include "devnet/hash_keys.h"
#include "devnet/tx_validation.h"
#include "devnet/utxo_index.h"
#include "sdk/transaction.h"
#include "sdk/types.h"

namespace tavro::devnet {

struct ChainParams {
  std::string networkId = "devnet";
  std::string addressPrefix = "tavrodev";
  uint64_t daaPerBlock = 1;
  uint64_t seed = 1;                    // makes the genesis block (and so every hash) per-devnet
  size_t maxBlockTransactions = 1000;   // mempool transactions taken into one block
  ValidationRules rules;
};

// What a block changed in the UTXO set; `removed` holds the spent coins.
struct UtxoChanges {
  std::vector<sdk::UtxoEntry> added;
  std::vector<sdk::UtxoEntry> removed;
};

struct TxLocation {
  uint32_t block = 0;  // index in blocks()
  uint32_t tx = 0;     // index in the block's transactions
};

// One transaction that touched an address: `amount` is what it received
// (not a spend) or the net amount that left it (a spend).
struct HistoryItem {
  TxLocation location;
  sdk::Tavi amount = 0;
  bool isSpend = false;
};

// An inference request seen on chain and the responses that name it.
struct InferenceRecord {
  TxLocation request;
  std::vector<TxLocation> responses;
};

class ChainState {
 public:
  using BlockListener = std::function<void(const Block&, const UtxoChanges&)>;

  // Starts with the genesis block, which holds no transactions.
  explicit ChainState(ChainParams params);

  const ChainParams& params() const { return params_; }
  const std::vector<Block>& blocks() const { return blocks_; }
  const Block& sink() const { return blocks_.back(); }
  uint64_t virtualDaaScore() const { return sink().daaScore; }

  // Validates a submitted transaction (tx_validation.h) and adds it to the
  // mempool; returns its id. Throws tavro::Error with the refusal reason.
  sdk::Hash32 submit(sdk::Transaction tx);

  // Queues a transaction the node itself makes (an AI response spending its
  // request's vault) for the next block. Only checks that its inputs are
  // unspent and not taken by the mempool; throws tavro::Error otherwise.
  void queueInternal(sdk::Transaction tx);

  // Mines the next block: `coinbase`, then queued internal transactions,
  // then mempool transactions in arrival order (up to the block's limit),
  // then `extra` (funding transactions). Returns the applied block.
  const Block& mineBlock(sdk::Transaction coinbase, uint64_t timestampMs,
                         std::vector<sdk::Transaction> extra = {});

  // Appends a block read back from storage. Throws tavro::Error when it does
  // not follow the sink or spends coins that are not unspent.
  const Block& applyBlock(Block block);

  void addBlockListener(BlockListener listener) { listeners_.push_back(std::move(listener)); }

  // Lookups.
  const UtxoIndex& utxos() const { return utxos_; }
  const Block* findBlock(const sdk::Hash32& hash) const;
  std::optional<uint32_t> blockIndex(const sdk::Hash32& hash) const;
  std::optional<TxLocation> findTransaction(const sdk::Hash32& id) const;
  const sdk::Transaction& transactionAt(TxLocation location) const;
  const std::vector<HistoryItem>& historyOf(std::string_view address) const;
  const InferenceRecord* findInference(const sdk::Hash32& requestId) const;
  size_t mempoolSize() const { return mempool_.size(); }
  bool inMempool(const sdk::Hash32& id) const { return mempool_.contains(id); }
  uint64_t totalTransactions() const { return totalTransactions_; }
  sdk::Tavi totalIssued() const { return totalIssued_; }
  // Fees of every accepted transaction: the network burns them.
  sdk::Tavi totalBurned() const { return totalBurned_; }
  uint64_t inferenceResponses() const { return inferenceResponses_; }

 private:
  struct MempoolEntry {
    sdk::Transaction tx;
  };
  void index(const Block& block, uint32_t blockIndex, UtxoChanges& changes);
  static sdk::Tavi feeOf(const sdk::Transaction& tx, const std::vector<sdk::UtxoEntry>& spent);
  void recordHistory(const sdk::Transaction& tx, TxLocation location,
                     const std::vector<sdk::UtxoEntry>& spent);

  ChainParams params_;
  std::vector<Block> blocks_;
  std::unordered_map<sdk::Hash32, uint32_t, Hash32Hasher> blockByHash_;
  std::unordered_map<sdk::Hash32, TxLocation, Hash32Hasher> txById_;
  UtxoIndex utxos_;
  std::unordered_map<sdk::Hash32, MempoolEntry, Hash32Hasher> mempool_;
  std::deque<sdk::Hash32> mempoolOrder_;
  MempoolSpends mempoolSpends_;
  std::vector<sdk::Transaction> internalQueue_;
  std::unordered_map<std::string, std::vector<HistoryItem>> history_;
  std::unordered_map<sdk::Hash32, InferenceRecord, Hash32Hasher> inferences_;
  std::vector<BlockListener> listeners_;
  uint64_t totalTransactions_ = 0;
  sdk::Tavi totalIssued_ = 0;
  sdk::Tavi totalBurned_ = 0;
  uint64_t inferenceResponses_ = 0;
};

}  // namespace tavro::devnet
