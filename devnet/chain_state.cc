#include "devnet/chain_state.h"

#include <algorithm>
#include <unordered_set>

#include "devnet/coinbase.h"
#include "sdk/error.h"
#include "sdk/hex.h"

namespace tavro::devnet {
namespace {

std::string outpointText(const sdk::Outpoint& outpoint) {
  return sdk::toHex(outpoint.transactionId) + ":" + std::to_string(outpoint.index);
}

// Caches the owner of the last script seen: funding and consolidation
// transactions pay one script many times.
class OwnerCache {
 public:
  explicit OwnerCache(std::string_view prefix) : prefix_(prefix) {}
  const std::string& ownerOf(const sdk::ScriptPublicKey& script) {
    if (!valid_ || !(script == script_)) {
      script_ = script;
      owner_ = ownerOfScript(script, prefix_);
      valid_ = true;
    }
    return owner_;
  }

 private:
  std::string_view prefix_;
  bool valid_ = false;
  sdk::ScriptPublicKey script_;
  std::string owner_;
};

bool isAddressOwner(std::string_view owner) { return !owner.starts_with("script:"); }

}  // namespace

ChainState::ChainState(ChainParams params) : params_(std::move(params)) {
  Block genesis;
  genesis.nonce = params_.seed;
  genesis.hash = computeBlockHash(genesis);
  blockByHash_.emplace(genesis.hash, 0);
  blocks_.push_back(std::move(genesis));
}

sdk::Hash32 ChainState::submit(sdk::Transaction tx) {
  sdk::Hash32 id = sdk::transactionId(tx);
  if (mempool_.contains(id)) throw Error("transaction " + sdk::toHex(id) + " is already in the mempool");
  if (txById_.contains(id)) throw Error("transaction " + sdk::toHex(id) + " is already in a block");
  ValidatedTransaction valid =
      validateTransaction(std::move(tx), utxos_, mempoolSpends_, virtualDaaScore(), params_.rules);
  for (const auto& input : valid.tx.inputs) mempoolSpends_.emplace(input.previousOutpoint, id);
  mempool_.emplace(id, MempoolEntry{std::move(valid.tx)});
  mempoolOrder_.push_back(id);
  return id;
}

void ChainState::queueInternal(sdk::Transaction tx) {
  sdk::Hash32 id = sdk::transactionId(tx);
  for (auto& input : tx.inputs) {
    const sdk::UtxoEntry* coin = utxos_.find(input.previousOutpoint);
    if (!coin || mempoolSpends_.contains(input.previousOutpoint)) {
      throw Error("input " + outpointText(input.previousOutpoint) + " is unknown or already spent");
    }
    input.utxo = *coin;
  }
  for (const auto& input : tx.inputs) mempoolSpends_.emplace(input.previousOutpoint, id);
  internalQueue_.push_back(std::move(tx));
}

const Block& ChainState::mineBlock(sdk::Transaction coinbase, uint64_t timestampMs,
                                   std::vector<sdk::Transaction> extra) {
  const Block& parent = sink();
  Block block;
  block.selectedParent = parent.hash;
  block.daaScore = parent.daaScore + params_.daaPerBlock;
  block.blueScore = parent.blueScore + 1;
  block.timestampMs = std::max(timestampMs, parent.timestampMs);
  block.nonce = params_.seed;
  block.transactions.push_back(std::move(coinbase));
  for (auto& tx : internalQueue_) block.transactions.push_back(std::move(tx));
  internalQueue_.clear();
  size_t taken = 0;
  while (!mempoolOrder_.empty() && taken < params_.maxBlockTransactions) {
    sdk::Hash32 id = mempoolOrder_.front();
    mempoolOrder_.pop_front();
    auto it = mempool_.find(id);
    if (it == mempool_.end()) continue;
    block.transactions.push_back(it->second.tx);
    ++taken;
  }
  for (auto& tx : extra) block.transactions.push_back(std::move(tx));
  block.txIds.reserve(block.transactions.size());
  for (const auto& tx : block.transactions) block.txIds.push_back(sdk::transactionId(tx));
  block.hash = computeBlockHash(block);
  return applyBlock(std::move(block));
}

const Block& ChainState::applyBlock(Block block) {
  const Block& parent = sink();
  if (block.selectedParent != parent.hash || block.blueScore != parent.blueScore + 1 ||
      block.daaScore != parent.daaScore + params_.daaPerBlock) {
    throw Error("block " + sdk::toHex(block.hash) + " does not follow the sink");
  }
  if (block.txIds.size() != block.transactions.size() || computeBlockHash(block) != block.hash) {
    throw Error("block " + sdk::toHex(block.hash) + " does not match its hash");
  }
  if (block.transactions.empty() || !isCoinbaseTransaction(block.transactions.front())) {
    throw Error("block " + sdk::toHex(block.hash) + " does not start with a coinbase");
  }
  // Check every spend before changing anything, so a bad block leaves no trace.
  std::unordered_set<sdk::Outpoint, OutpointHasher> spends;
  for (const auto& tx : block.transactions) {
    for (const auto& input : tx.inputs) {
      if (!utxos_.find(input.previousOutpoint) || !spends.insert(input.previousOutpoint).second) {
        throw Error("block " + sdk::toHex(block.hash) + " spends " +
                    outpointText(input.previousOutpoint) + ", which is not unspent");
      }
    }
  }

  uint32_t blockIndex = static_cast<uint32_t>(blocks_.size());
  UtxoChanges changes;
  index(block, blockIndex, changes);
  blockByHash_.emplace(block.hash, blockIndex);
  blocks_.push_back(std::move(block));
  const Block& applied = blocks_.back();
  for (const auto& listener : listeners_) listener(applied, changes);
  return applied;
}

void ChainState::index(const Block& block, uint32_t blockIndex, UtxoChanges& changes) {
  OwnerCache owners(params_.addressPrefix);
  for (uint32_t t = 0; t < block.transactions.size(); ++t) {
    const sdk::Transaction& tx = block.transactions[t];
    const sdk::Hash32& id = block.txIds[t];
    TxLocation location{blockIndex, t};
    txById_[id] = location;
    ++totalTransactions_;

    std::vector<sdk::UtxoEntry> spent;
    spent.reserve(tx.inputs.size());
    for (const auto& input : tx.inputs) {
      spent.push_back(*utxos_.remove(input.previousOutpoint));
      if (auto it = mempoolSpends_.find(input.previousOutpoint);
          it != mempoolSpends_.end() && it->second == id) {
        mempoolSpends_.erase(it);
      }
    }
    mempool_.erase(id);

    bool coinbase = isCoinbaseTransaction(tx);
    for (uint32_t o = 0; o < tx.outputs.size(); ++o) {
      const auto& output = tx.outputs[o];
      sdk::UtxoEntry entry;
      entry.address = owners.ownerOf(output.scriptPublicKey);
      entry.outpoint = {id, o};
      entry.amount = output.value;
      entry.scriptPublicKey = output.scriptPublicKey;
      entry.blockDaaScore = block.daaScore;
      entry.isCoinbase = coinbase;
      if (tx.inputs.empty()) totalIssued_ += output.value;
      changes.added.push_back(entry);
      utxos_.add(std::move(entry));
    }
    totalBurned_ += feeOf(tx, spent);
    recordHistory(tx, location, spent);

    if (tx.subnetworkId == sdk::kAiRequestSubnetworkId) {
      inferences_[id].request = location;
    } else if (tx.subnetworkId == sdk::kAiResponseSubnetworkId && tx.payload.size() >= 32) {
      sdk::Hash32 requestId;
      std::copy_n(tx.payload.begin(), 32, requestId.begin());
      if (auto it = inferences_.find(requestId); it != inferences_.end()) {
        it->second.responses.push_back(location);
      }
      ++inferenceResponses_;
    }
    for (auto& coin : spent) changes.removed.push_back(std::move(coin));
  }
}

sdk::Tavi ChainState::feeOf(const sdk::Transaction& tx, const std::vector<sdk::UtxoEntry>& spent) {
  sdk::Tavi in = 0, out = 0;
  for (const auto& coin : spent) in += coin.amount;
  for (const auto& output : tx.outputs) out += output.value;
  return in > out ? in - out : 0;
}

void ChainState::recordHistory(const sdk::Transaction& tx, TxLocation location,
                               const std::vector<sdk::UtxoEntry>& spent) {
  struct Flow {
    sdk::Tavi in = 0;   // received by the owner
    sdk::Tavi out = 0;  // spent by the owner
  };
  std::unordered_map<std::string, Flow> flows;
  for (const auto& coin : spent) {
    if (isAddressOwner(coin.address)) flows[coin.address].out += coin.amount;
  }
  OwnerCache owners(params_.addressPrefix);
  for (const auto& output : tx.outputs) {
    const std::string& owner = owners.ownerOf(output.scriptPublicKey);
    if (isAddressOwner(owner)) flows[owner].in += output.value;
  }
  for (const auto& [owner, flow] : flows) {
    bool isSpend = flow.out >= flow.in && flow.out > 0;
    sdk::Tavi amount = isSpend ? flow.out - flow.in : flow.in - flow.out;
    history_[owner].push_back({location, amount, isSpend});
  }
}

const Block* ChainState::findBlock(const sdk::Hash32& hash) const {
  auto index = blockIndex(hash);
  return index ? &blocks_[*index] : nullptr;
}

std::optional<uint32_t> ChainState::blockIndex(const sdk::Hash32& hash) const {
  auto it = blockByHash_.find(hash);
  if (it == blockByHash_.end()) return std::nullopt;
  return it->second;
}

std::optional<TxLocation> ChainState::findTransaction(const sdk::Hash32& id) const {
  auto it = txById_.find(id);
  if (it == txById_.end()) return std::nullopt;
  return it->second;
}

const sdk::Transaction& ChainState::transactionAt(TxLocation location) const {
  return blocks_.at(location.block).transactions.at(location.tx);
}

const std::vector<HistoryItem>& ChainState::historyOf(std::string_view address) const {
  static const std::vector<HistoryItem> kNone;
  auto it = history_.find(std::string(address));
  return it == history_.end() ? kNone : it->second;
}

const InferenceRecord* ChainState::findInference(const sdk::Hash32& requestId) const {
  auto it = inferences_.find(requestId);
  return it == inferences_.end() ? nullptr : &it->second;
}

}  // namespace tavro::devnet
