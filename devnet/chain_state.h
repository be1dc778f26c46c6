// The devnet's chain: the block DAG (block_dag.h), the virtual's UTXO set
// with its address index, the mempool, per-address history and the lookups
// the RPC and web services need. Single-threaded: every call happens on the
// node's event thread.
//
// The virtual's state is the selected chain's acceptance, from the genesis
// block to the sink: each chain block accepts the blocks of its merge set in
// merge order, then itself; each block's transactions in block order. A
// transaction is accepted when it is not accepted yet and every outpoint it
// spends is unspent at that point, so the first valid spend of an outpoint
// wins and a later conflicting one is not accepted. Its coins carry the DAA
// score of the chain block that accepted it. When the sink moves to a block
// that does not extend the old selected chain, the state is rebuilt along the
// new chain and the difference is reported as one change.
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
#include "devnet/block_dag.h"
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

// What a change of the virtual did to the UTXO set; `removed` holds the
// coins spent, or no longer accepted.
struct UtxoChanges {
  std::vector<sdk::UtxoEntry> added;
  std::vector<sdk::UtxoEntry> removed;
};

// What reorganize() did.
struct ReorgOutcome {
  sdk::Hash32 fork{};                       // the last block both chains share
  std::vector<sdk::Hash32> sideBlocks;      // mined on the fork, in order
  std::optional<sdk::Hash32> conflictId;    // the conflicting spend, when asked for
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
  // Called for every block added, mined or read back.
  using BlockListener = std::function<void(const Block&)>;
  // Called when the virtual's state changed, after the blocks that changed it.
  using VirtualListener = std::function<void(const UtxoChanges&, uint64_t virtualDaaScore)>;
  // The coinbase of a block at `blueScore` mined in `variant` (coinbase.h).
  using CoinbaseMaker = std::function<sdk::Transaction(uint64_t blueScore, const std::string& variant)>;

  // Starts with the genesis block, which holds no transactions.
  explicit ChainState(ChainParams params);

  const ChainParams& params() const { return params_; }
  // Every block, in the order added (a topological order).
  const std::vector<Block>& blocks() const { return blocks_; }
  const BlockDag& dag() const { return dag_; }
  const Block& sink() const { return blocks_[sink_]; }
  uint64_t virtualDaaScore() const { return sink().daaScore; }
  // Hashes of the blocks without children, in the order added.
  std::vector<sdk::Hash32> tipHashes() const;
  // The blue score of a block mined now on every tip.
  uint64_t nextBlueScore() const;

  // Validates a submitted transaction (tx_validation.h) and adds it to the
  // mempool; returns its id. Throws tavro::Error with the refusal reason.
  sdk::Hash32 submit(sdk::Transaction tx);

  // Queues a transaction the node itself makes (an AI response spending its
  // request's vault) for the next block. Only checks that its inputs are
  // unspent and not taken by the mempool; throws tavro::Error otherwise.
  void queueInternal(sdk::Transaction tx);

  // Mines the next block on every tip: `coinbase`, then queued internal
  // transactions, then mempool transactions in arrival order (up to the
  // block's limit), then `extra` (funding transactions). It becomes the sink.
  const Block& mineBlock(sdk::Transaction coinbase, uint64_t timestampMs,
                         std::vector<sdk::Transaction> extra = {});

  // Mines one block per coinbase at once, all on the same tips and carrying
  // the same transactions; the virtual moves once, after the last. Returns
  // the sink.
  const Block& mineRound(std::vector<sdk::Transaction> coinbases, uint64_t timestampMs);

  // Mines a side branch from the block `depth` steps below the sink on the
  // selected chain until its blue score passes the sink's, so the selected
  // chain changes.
  // With `conflictWith`, the first side block carries a spend of that
  // accepted transaction's inputs paying their value less its fee back to the
  // first input's script (it stands for a spend the owner signed elsewhere:
  // the devnet does not check signatures in its own blocks). Throws
  // tavro::Error, changing nothing, on a depth off the chain or a
  // transaction that cannot be contested from that depth.
  ReorgOutcome reorganize(uint32_t depth, const std::optional<sdk::Hash32>& conflictWith,
                          const CoinbaseMaker& coinbaseFor, uint64_t timestampMs);

  // Adds a block read back from storage. Throws tavro::Error, changing
  // nothing, when its parents are unknown, its selected parent, scores or
  // hash do not match the rules, it does not start with a coinbase, it spends
  // one outpoint twice, or it extends the sink alone and spends a coin that
  // is not unspent.
  const Block& applyBlock(Block block);

  void addBlockListener(BlockListener listener) { blockListeners_.push_back(std::move(listener)); }
  void addVirtualListener(VirtualListener listener) { virtualListeners_.push_back(std::move(listener)); }

  // Lookups.
  const UtxoIndex& utxos() const { return utxos_; }
  const Block* findBlock(const sdk::Hash32& hash) const;
  std::optional<uint32_t> blockIndex(const sdk::Hash32& hash) const;
  // Where an accepted transaction sits; nothing for one not accepted.
  std::optional<TxLocation> findTransaction(const sdk::Hash32& id) const;
  // The chain block that accepted it.
  std::optional<uint32_t> acceptingBlock(const sdk::Hash32& id) const;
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
  struct Accepted {
    TxLocation location;
    uint32_t chainBlock = 0;
  };
  uint32_t addBlock(Block block, bool checkSpends);
  void checkBlock(const Block& block, const BlockDag::Placement& placement, bool checkSpends) const;
  std::vector<sdk::Transaction> takeBlockBody(std::vector<sdk::Transaction> extra);
  Block makeBlock(std::vector<uint32_t> parents, sdk::Transaction coinbase,
                  const std::vector<sdk::Transaction>& body, uint64_t timestampMs) const;
  std::vector<uint32_t> tipsSelectedFirst() const;
  void updateVirtual();
  void acceptChainBlock(uint32_t chainBlock, UtxoChanges& changes);
  void acceptTransactions(uint32_t block, uint32_t chainBlock, UtxoChanges& changes);
  bool acceptable(const sdk::Transaction& tx, const sdk::Hash32& id) const;
  void index(uint32_t blockIndex, uint32_t t, uint32_t chainBlock, UtxoChanges& changes);
  void rebuild(UtxoChanges& changes);
  void resetAcceptance();
  void dropConflictingMempool();
  bool conflicts(const sdk::Transaction& tx) const;
  sdk::Transaction conflictingSpend(const sdk::Hash32& id, uint32_t fork) const;
  static sdk::Tavi feeOf(const sdk::Transaction& tx, const std::vector<sdk::UtxoEntry>& spent);
  void recordHistory(const sdk::Transaction& tx, TxLocation location,
                     const std::vector<sdk::UtxoEntry>& spent);

  ChainParams params_;
  std::vector<Block> blocks_;
  BlockDag dag_;
  uint32_t sink_ = 0;  // the sink whose acceptance the state below holds
  std::unordered_map<sdk::Hash32, uint32_t, Hash32Hasher> blockByHash_;
  std::unordered_map<sdk::Hash32, Accepted, Hash32Hasher> txById_;
  UtxoIndex utxos_;
  std::unordered_map<sdk::Hash32, MempoolEntry, Hash32Hasher> mempool_;
  std::deque<sdk::Hash32> mempoolOrder_;
  MempoolSpends mempoolSpends_;
  std::vector<sdk::Transaction> internalQueue_;
  std::unordered_map<std::string, std::vector<HistoryItem>> history_;
  std::unordered_map<sdk::Hash32, InferenceRecord, Hash32Hasher> inferences_;
  std::vector<BlockListener> blockListeners_;
  std::vector<VirtualListener> virtualListeners_;
  uint64_t reorgs_ = 0;
  uint64_t totalTransactions_ = 0;
  sdk::Tavi totalIssued_ = 0;
  sdk::Tavi totalBurned_ = 0;
  uint64_t inferenceResponses_ = 0;
};

}  // namespace tavro::devnet
