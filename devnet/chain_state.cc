/*
 * Keeps every block of the devnet, the DAG built from them, the virtual state and the mempool.
 * Blocks enter through addBlock(), which checks each one against its computed placement and
 * notifies block listeners; mined blocks arrive through makeBlock() and others through
 * applyBlock(). updateVirtual() then moves the sink. When the new selected chain only grew, it
 * accepts each new chain block's merge set and then the block itself, in order; otherwise it
 * replays acceptance from genesis. Either way it drops pending transactions that are now accepted
 * or conflicting, and virtual listeners get the UTXO changes.
 */
#include "devnet/chain_state.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "devnet/coinbase.h"
#include "sdk/error.h"
#include "sdk/hex.h"

namespace tavro::devnet {
namespace {

// Formats an outpoint as the hex transaction id, a colon and the output index, for error messages.
std::string outpointText(const sdk::Outpoint& outpoint) {
  return sdk::toHex(outpoint.transactionId) + ":" + std::to_string(outpoint.index);
}

// Caches the owner of the last script seen: funding and consolidation
// transactions pay one script many times.
class OwnerCache {
 public:
  explicit OwnerCache(std::string_view prefix) : prefix_(prefix) {}
  // Recomputes the owner only when the script differs from the cached one, so a transaction paying
  // one script many times calls ownerOfScript() once. Each instance lives for a single index() or
  // recordHistory() call.
  const std::string& ownerOf(const sdk::ScriptPublicKey& script) {
    if (!valid_ || !(script == script_)) {
      script_ = script;
      owner_ = ownerOfScript(script, prefix_);
      valid_ = true;
    }
    return owner_;
  }

 private:
  // A view of the caller's prefix string, which must outlive the cache.
  std::string_view prefix_;
  bool valid_ = false;
  sdk::ScriptPublicKey script_;
  std::string owner_;
};

// Owners starting with "script:" are not addresses, and recordHistory() keeps no history for them.
bool isAddressOwner(std::string_view owner) { return !owner.starts_with("script:"); }

// Only the nonce is set, so the genesis hash depends on the seed alone: equal seeds give equal
// genesis blocks.
Block genesisBlock(uint64_t seed) {
  Block genesis;
  genesis.nonce = seed;
  genesis.hash = computeBlockHash(genesis);
  return genesis;
}

// A coin created and spent within one change of the virtual (a merged
// branch whose transactions spend each other) was never in the set a
// listener knows: it is in neither list, as a rebuild would report it.
void leaveOutPassingCoins(UtxoChanges& changes) {
  // Example: coin X, added by transaction A and spent by B within the same change, sits in both
  // lists and is taken out of both. A coin spent here but created earlier stays in removed.
  std::set<std::pair<sdk::Hash32, uint32_t>> spent;
  for (const sdk::UtxoEntry& coin : changes.removed) spent.insert({coin.outpoint.transactionId, coin.outpoint.index});
  std::set<std::pair<sdk::Hash32, uint32_t>> passing;
  std::erase_if(changes.added, [&](const sdk::UtxoEntry& coin) {
    std::pair<sdk::Hash32, uint32_t> key{coin.outpoint.transactionId, coin.outpoint.index};
    if (!spent.count(key)) return false;
    passing.insert(key);
    return true;
  });
  std::erase_if(changes.removed, [&](const sdk::UtxoEntry& coin) {
    return passing.count({coin.outpoint.transactionId, coin.outpoint.index}) > 0;
  });
}

}  // namespace

// The genesis block is number 0 both in blocks_ and in dag_, and blockByHash_ maps its hash to 0.
ChainState::ChainState(ChainParams params)
    : params_(std::move(params)),
      blocks_{genesisBlock(params_.seed)},
      dag_(blocks_.front().hash, params_.daaPerBlock) {
  blockByHash_.emplace(blocks_.front().hash, 0);
}

std::vector<sdk::Hash32> ChainState::tipHashes() const {
  std::vector<sdk::Hash32> hashes;
  for (uint32_t tip : dag_.tips()) hashes.push_back(blocks_[tip].hash);
  return hashes;
}

// The blue score that a block merging every current tip would get, which is how mineBlock() mines.
uint64_t ChainState::nextBlueScore() const { return dag_.place(dag_.tips()).blueScore; }

sdk::Hash32 ChainState::submit(sdk::Transaction tx) {
  sdk::Hash32 id = sdk::transactionId(tx);
  // A transaction already waiting or already accepted is refused before validation.
  if (mempool_.contains(id)) throw Error("transaction " + sdk::toHex(id) + " is already in the mempool");
  if (txById_.contains(id)) throw Error("transaction " + sdk::toHex(id) + " is already in a block");
  // The check runs against the UTXO set, the inputs other mempool entries already reserve and the
  // virtual DAA score. Afterwards each input is reserved for this id, and the id is queued in
  // submission order.
  ValidatedTransaction valid =
      validateTransaction(std::move(tx), utxos_, mempoolSpends_, virtualDaaScore(), params_.rules);
  for (const auto& input : valid.tx.inputs) mempoolSpends_.emplace(input.previousOutpoint, id);
  mempool_.emplace(id, MempoolEntry{std::move(valid.tx)});
  mempoolOrder_.push_back(id);
  return id;
}

// Checks only that each input is an unspent coin no other transaction reserves, and copies that
// coin into the input. Every input is checked before any is reserved, so a throw leaves no
// reservation behind.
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

std::vector<sdk::Transaction> ChainState::takeBlockBody(std::vector<sdk::Transaction> extra) {
  // Internal transactions come first, then up to maxBlockTransactions mempool entries in
  // submission order, then `extra`. The moved-from queue is cleared so it is left empty.
  std::vector<sdk::Transaction> body = std::move(internalQueue_);
  internalQueue_.clear();
  size_t taken = 0;
  while (!mempoolOrder_.empty() && taken < params_.maxBlockTransactions) {
    sdk::Hash32 id = mempoolOrder_.front();
    mempoolOrder_.pop_front();
    auto it = mempool_.find(id);
    // Ids dropped from the mempool since they were submitted are skipped and do not count toward
    // the cap.
    if (it == mempool_.end()) continue;
    // The entry is copied and stays in mempool_ until index() accepts it or
    // dropConflictingMempool() drops it; only its place in mempoolOrder_ is used up.
    body.push_back(it->second.tx);
    ++taken;
  }
  for (auto& tx : extra) body.push_back(std::move(tx));
  return body;
}

Block ChainState::makeBlock(std::vector<uint32_t> parents, sdk::Transaction coinbase,
                            const std::vector<sdk::Transaction>& body, uint64_t timestampMs) const {
  // place() chooses the selected parent; every other parent becomes a merged parent, in the order
  // given.
  BlockDag::Placement placement = dag_.place(parents);
  Block block;
  block.selectedParent = blocks_[placement.selectedParent].hash;
  block.timestampMs = timestampMs;
  for (uint32_t parent : parents) {
    if (parent != placement.selectedParent) block.mergedParents.push_back(blocks_[parent].hash);
    // The timestamp is raised to at least the latest parent's, so it never falls along parent
    // links.
    block.timestampMs = std::max(block.timestampMs, blocks_[parent].timestampMs);
  }
  block.daaScore = placement.daaScore;
  block.blueScore = placement.blueScore;
  // The nonce is always the seed, so two blocks with the same parents, body, timestamp and
  // coinbase get the same hash.
  block.nonce = params_.seed;
  block.transactions.reserve(1 + body.size());
  block.transactions.push_back(std::move(coinbase));
  block.transactions.insert(block.transactions.end(), body.begin(), body.end());
  block.txIds.reserve(block.transactions.size());
  for (const auto& tx : block.transactions) block.txIds.push_back(sdk::transactionId(tx));
  block.hash = computeBlockHash(block);
  return block;
}

const Block& ChainState::mineBlock(sdk::Transaction coinbase, uint64_t timestampMs,
                                   std::vector<sdk::Transaction> extra) {
  std::vector<sdk::Transaction> body = takeBlockBody(std::move(extra));
  // The new block merges every current tip.
  uint32_t mined = addBlock(makeBlock(dag_.tips(), std::move(coinbase), body, timestampMs), false);
  updateVirtual();
  return blocks_[mined];
}

const Block& ChainState::mineRound(std::vector<sdk::Transaction> coinbases, uint64_t timestampMs) {
  if (coinbases.empty()) throw Error("a round mines at least one block");
  // Every block of the round has the same parents, body and timestamp, so they differ only by
  // their coinbases. Equal coinbases would repeat a hash, and addBlock() would throw on the second
  // block.
  std::vector<uint32_t> parents = dag_.tips();
  std::vector<sdk::Transaction> body = takeBlockBody({});
  for (auto& coinbase : coinbases) addBlock(makeBlock(parents, std::move(coinbase), body, timestampMs), false);
  updateVirtual();
  return sink();
}

ReorgOutcome ChainState::reorganize(uint32_t depth, const std::optional<sdk::Hash32>& conflictWith,
                                    const CoinbaseMaker& coinbaseFor, uint64_t timestampMs) {
  // Example: a selected chain of 6 blocks, from genesis to sink, allows depth 1 to 5; depth 2
  // forks at chain[3], two blocks below the sink.
  std::vector<uint32_t> chain = dag_.selectedChain(sink_);
  if (depth == 0 || depth >= chain.size()) {
    throw Error("depth must be 1 to " + std::to_string(chain.size() - 1) + " (the selected chain's length)");
  }
  const uint32_t fork = chain[chain.size() - 1 - depth];
  std::vector<sdk::Transaction> firstBody;
  ReorgOutcome outcome;
  outcome.fork = blocks_[fork].hash;
  if (conflictWith) {
    // The conflicting spend goes only into the first side block, since firstBody is cleared after
    // it.
    firstBody.push_back(conflictingSpend(*conflictWith, fork));
    outcome.conflictId = sdk::transactionId(firstBody.front());
  }
  // Each reorganisation passes coinbaseFor a fresh variant, numbered by reorgs_.
  const std::string variant = "side:" + std::to_string(++reorgs_);
  const uint64_t sinkBlue = dag_.at(sink_).placement.blueScore;
  uint32_t tip = fork;
  // Side blocks form a line, each with the previous one as its only parent. Example: with the fork
  // at blue 3 and the sink at blue 5, side blocks are mined at 4, 5 and 6, stopping once the side
  // tip scores strictly above the sink.
  do {
    uint64_t blueScore = dag_.at(tip).placement.blueScore + 1;
    tip = addBlock(makeBlock({tip}, coinbaseFor(blueScore, variant), firstBody, timestampMs), false);
    firstBody.clear();
    outcome.sideBlocks.push_back(blocks_[tip].hash);
  } while (dag_.at(tip).placement.blueScore <= sinkBlue);  // heavier, not a tie won by hash
  // The side tip outranks the old sink without passing through it, so updateVirtual() takes its
  // rebuild path.
  updateVirtual();
  return outcome;
}

sdk::Transaction ChainState::conflictingSpend(const sdk::Hash32& id, uint32_t fork) const {
  auto accepted = txById_.find(id);
  if (accepted == txById_.end()) throw Error("transaction " + sdk::toHex(id) + " is not accepted");
  // The transaction must have been accepted by a chain block above the fork, so the side branch
  // leaves it out. Every coin it spends must come from at or below the fork, so those coins still
  // exist on the side branch.
  const uint64_t forkBlue = dag_.at(fork).placement.blueScore;
  auto acceptedAbove = [&](const Accepted& a) { return dag_.at(a.chainBlock).placement.blueScore > forkBlue; };
  if (!acceptedAbove(accepted->second)) {
    throw Error("transaction " + sdk::toHex(id) + " was accepted at or below the fork: reorganise deeper");
  }
  const sdk::Transaction& original = transactionAt(accepted->second.location);
  if (original.inputs.empty()) throw Error("transaction " + sdk::toHex(id) + " spends no coins");
  sdk::Transaction conflict;
  conflict.subnetworkId = sdk::kNativeSubnetworkId;
  sdk::Tavi in = 0;
  const sdk::ScriptPublicKey* payee = nullptr;
  for (const auto& input : original.inputs) {
    const Accepted& source = txById_.at(input.previousOutpoint.transactionId);
    if (acceptedAbove(source)) {
      throw Error("transaction " + sdk::toHex(id) + " spends coins made after the fork: reorganise less deep");
    }
    const sdk::TransactionOutput& coin = transactionAt(source.location).outputs.at(input.previousOutpoint.index);
    in += coin.value;
    // The conflict pays to the script of the first coin spent.
    if (!payee) payee = &coin.scriptPublicKey;
    // Inputs are copied unchanged from the original, so both transactions spend the same
    // outpoints.
    conflict.inputs.push_back(input);
  }
  sdk::Tavi out = 0;
  for (const auto& output : original.outputs) out += output.value;
  // Example: inputs of 100 and outputs of 98 give one output of 98, keeping the fee at 2; outputs
  // above the inputs are capped at 100.
  conflict.outputs.push_back({std::min(in, out), *payee});  // the inputs' value less the original fee
  const std::string tag = "/tavro-devnet/conflict";
  conflict.payload.assign(tag.begin(), tag.end());
  return conflict;
}

const Block& ChainState::applyBlock(Block block) {
  // Blocks coming from outside the miner are checked including their spends, unlike mined ones.
  uint32_t added = addBlock(std::move(block), true);
  updateVirtual();
  return blocks_[added];
}

uint32_t ChainState::addBlock(Block block, bool checkSpends) {
  if (blockByHash_.contains(block.hash)) throw Error("block " + sdk::toHex(block.hash) + " is already known");
  std::vector<uint32_t> parents;
  // Resolves the selected parent first, then each merged parent in order. Example with two merged
  // parents: the numbers held grow from one to two to three, and with three held against two
  // merged parents the loop ends.
  for (const sdk::Hash32* parent = &block.selectedParent;;) {
    auto index = blockIndex(*parent);
    if (!index || std::find(parents.begin(), parents.end(), *index) != parents.end()) {
      throw Error("block " + sdk::toHex(block.hash) + " names an unknown or repeated parent");
    }
    parents.push_back(*index);
    if (parents.size() > block.mergedParents.size()) break;
    parent = &block.mergedParents[parents.size() - 1];
  }
  // The declared parents are placed afresh, and checkBlock() compares the result with the block's
  // own fields.
  BlockDag::Placement placement = dag_.place(parents);
  checkBlock(block, placement, checkSpends);
  // dag_ and blocks_ each grow by one here, so the DAG number is also the index into blocks_.
  uint32_t index = dag_.add(block.hash, std::move(parents), std::move(placement));
  blockByHash_.emplace(block.hash, index);
  blocks_.push_back(std::move(block));
  // Block listeners run before updateVirtual(), so they see the virtual state from before this
  // block.
  for (const auto& listener : blockListeners_) listener(blocks_[index]);
  return index;
}

void ChainState::checkBlock(const Block& block, const BlockDag::Placement& placement,
                            bool checkSpends) const {
  const std::string name = "block " + sdk::toHex(block.hash);
  // The block's selected parent must be the one the ranking picks among its parents, and its
  // scores must equal the computed ones.
  if (blocks_[placement.selectedParent].hash != block.selectedParent || block.blueScore != placement.blueScore ||
      block.daaScore != placement.daaScore) {
    throw Error(name + " does not follow its parents");
  }
  // txIds must match transactions in count, and the recomputed hash must equal the stored one.
  if (block.txIds.size() != block.transactions.size() || computeBlockHash(block) != block.hash) {
    throw Error(name + " does not match its hash");
  }
  if (block.transactions.empty() || !isCoinbaseTransaction(block.transactions.front())) {
    throw Error(name + " does not start with a coinbase");
  }
  // The node's own blocks take only transactions it checked; what is no
  // longer valid when they are merged is simply not accepted.
  if (!checkSpends) return;
  // A stored block extending the sink alone must spend only unspent coins,
  // as on a line; one merging others is judged transaction by transaction
  // when a chain block accepts it.
  const bool extendsSinkAlone = block.mergedParents.empty() && placement.selectedParent == sink_;
  // A repeated outpoint within the block is always refused; a coin missing from the UTXO set is
  // refused only when the block extends the sink alone.
  std::unordered_set<sdk::Outpoint, OutpointHasher> spends;
  for (const auto& tx : block.transactions) {
    for (const auto& input : tx.inputs) {
      if (!spends.insert(input.previousOutpoint).second ||
          (extendsSinkAlone && !utxos_.find(input.previousOutpoint))) {
        throw Error(name + " spends " + outpointText(input.previousOutpoint) + ", which is not unspent");
      }
    }
  }
}

void ChainState::updateVirtual() {
  // While the sink stays the same nothing changes and no listener runs.
  const uint32_t target = dag_.sink();
  if (target == sink_) return;
  UtxoChanges changes;
  // Walk down from the new sink to the old one's blue score: meeting the old
  // sink means the chain only grew.
  const uint64_t oldBlue = dag_.at(sink_).placement.blueScore;
  std::vector<uint32_t> segment;
  uint32_t walk = target;
  // Example: the old sink is at blue 7, and the new sink at blue 9 has a selected parent at 8
  // whose own selected parent is the old sink. The walk collects 9 and 8, then meets the old sink,
  // so the chain only grew. Blue scores can jump by more than one along the chain, so the walk may
  // drop below 7 without meeting the old sink, which means a reorganisation.
  while (walk != sink_ && dag_.at(walk).placement.blueScore > oldBlue) {
    segment.push_back(walk);
    walk = dag_.at(walk).placement.selectedParent;
  }
  const bool extends = walk == sink_;
  sink_ = target;
  if (extends) {
    // New chain blocks are accepted from lowest to highest.
    for (auto it = segment.rbegin(); it != segment.rend(); ++it) acceptChainBlock(*it, changes);
    leaveOutPassingCoins(changes);
  } else {
    // Any other move rebuilds acceptance, whose diff already leaves out passing coins.
    rebuild(changes);
  }
  dropConflictingMempool();
  // Listeners get the changes together with the virtual DAA score after the move.
  for (const auto& listener : virtualListeners_) listener(changes, virtualDaaScore());
}

void ChainState::acceptChainBlock(uint32_t chainBlock, UtxoChanges& changes) {
  // The merge set is accepted in merge order before the chain block itself. So when two
  // transactions spend one coin, the one earlier in that order is accepted and the other is
  // skipped.
  for (uint32_t merged : dag_.at(chainBlock).placement.mergeSet) acceptTransactions(merged, chainBlock, changes);
  acceptTransactions(chainBlock, chainBlock, changes);
}

void ChainState::acceptTransactions(uint32_t block, uint32_t chainBlock, UtxoChanges& changes) {
  const Block& content = blocks_[block];
  for (uint32_t t = 0; t < content.transactions.size(); ++t) {
    // Each transaction, the coinbase included, is judged on its own.
    if (acceptable(content.transactions[t], content.txIds[t])) index(block, t, chainBlock, changes);
  }
}

bool ChainState::acceptable(const sdk::Transaction& tx, const sdk::Hash32& id) const {
  // A transaction already accepted through another block is not accepted twice.
  if (txById_.contains(id)) return false;
  std::unordered_set<sdk::Outpoint, OutpointHasher> spends;
  for (const auto& input : tx.inputs) {
    // Every input must name a coin that is still unspent, and no outpoint may appear twice;
    // scripts and amounts are not checked again.
    if (!utxos_.find(input.previousOutpoint) || !spends.insert(input.previousOutpoint).second) return false;
  }
  return true;
}

void ChainState::resetAcceptance() {
  // Clears everything acceptance produced; the blocks, the DAG, the sink and the mempool are kept.
  txById_.clear();
  utxos_ = UtxoIndex();
  history_.clear();
  inferences_.clear();
  totalTransactions_ = 0;
  totalIssued_ = 0;
  totalBurned_ = 0;
  inferenceResponses_ = 0;
}

void ChainState::rebuild(UtxoChanges& changes) {
  // The old set is kept aside for comparison with the replayed one, and the replay's own changes
  // are discarded.
  UtxoIndex before = std::move(utxos_);
  resetAcceptance();
  UtxoChanges replayed;
  // Block 0 holds no transactions and has an empty merge set, so the replay accepts nothing until
  // block 1.
  for (uint32_t chainBlock : dag_.selectedChain(sink_)) acceptChainBlock(chainBlock, replayed);
  // A coin now carried by another accepting block is reported removed and
  // added again, with its new DAA score.
  auto same = [](const sdk::UtxoEntry& a, const sdk::UtxoEntry* b) {
    // Coins match when both sets hold them with the same DAA score. For example, a coin moved from
    // a block at DAA 40 to one at DAA 42 appears in both lists.
    return b && a.blockDaaScore == b->blockDaaScore;
  };
  before.forEach([&](const sdk::UtxoEntry& coin) {
    if (!same(coin, utxos_.find(coin.outpoint))) changes.removed.push_back(coin);
  });
  utxos_.forEach([&](const sdk::UtxoEntry& coin) {
    if (!same(coin, before.find(coin.outpoint))) changes.added.push_back(coin);
  });
}

bool ChainState::conflicts(const sdk::Transaction& tx) const {
  for (const auto& input : tx.inputs) {
    // A transaction conflicts when it spends an output of an accepted transaction that is no
    // longer unspent. Inputs from transactions that are not accepted never count as a conflict.
    if (txById_.contains(input.previousOutpoint.transactionId) && !utxos_.find(input.previousOutpoint)) return true;
  }
  return false;
}

void ChainState::dropConflictingMempool() {
  auto release = [this](const sdk::Transaction& tx, const sdk::Hash32& id) {
    for (const auto& input : tx.inputs) {
      // Only reservations held by this id are released, so another transaction's reservation on
      // the same outpoint stays.
      if (auto it = mempoolSpends_.find(input.previousOutpoint); it != mempoolSpends_.end() && it->second == id) {
        mempoolSpends_.erase(it);
      }
    }
  };
  for (auto it = mempool_.begin(); it != mempool_.end();) {
    // Entries that are now accepted or now conflicting leave the mempool; the internal queue below
    // follows the same rule.
    if (txById_.contains(it->first) || conflicts(it->second.tx)) {
      release(it->second.tx, it->first);
      it = mempool_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(internalQueue_, [&](const sdk::Transaction& tx) {
    sdk::Hash32 id = sdk::transactionId(tx);
    if (!txById_.contains(id) && !conflicts(tx)) return false;
    release(tx, id);
    return true;
  });
}

void ChainState::index(uint32_t blockIndex, uint32_t t, uint32_t chainBlock, UtxoChanges& changes) {
  OwnerCache owners(params_.addressPrefix);
  const Block& block = blocks_[blockIndex];
  const sdk::Transaction& tx = block.transactions[t];
  const sdk::Hash32& id = block.txIds[t];
  TxLocation location{blockIndex, t};
  // Records where the transaction lies and which chain block accepted it; acceptingBlock() and
  // conflictingSpend() read the latter.
  txById_[id] = {location, chainBlock};
  ++totalTransactions_;

  std::vector<sdk::UtxoEntry> spent;
  spent.reserve(tx.inputs.size());
  for (const auto& input : tx.inputs) {
    // acceptable() has already confirmed that every input is unspent, so remove() finds each coin
    // here.
    spent.push_back(*utxos_.remove(input.previousOutpoint));
    if (auto it = mempoolSpends_.find(input.previousOutpoint); it != mempoolSpends_.end() && it->second == id) {
      mempoolSpends_.erase(it);
    }
  }
  // An accepted transaction leaves the mempool; takeBlockBody() later skips its stale id in
  // mempoolOrder_.
  mempool_.erase(id);

  bool coinbase = isCoinbaseTransaction(tx);
  for (uint32_t o = 0; o < tx.outputs.size(); ++o) {
    const auto& output = tx.outputs[o];
    sdk::UtxoEntry entry;
    entry.address = owners.ownerOf(output.scriptPublicKey);
    entry.outpoint = {id, o};
    entry.amount = output.value;
    entry.scriptPublicKey = output.scriptPublicKey;
    // Coins carry the DAA score of the accepting chain block, not of the block holding the
    // transaction, which is why a rebuild can change it.
    entry.blockDaaScore = blocks_[chainBlock].daaScore;
    entry.isCoinbase = coinbase;
    // Outputs of input-less transactions count as issued.
    if (tx.inputs.empty()) totalIssued_ += output.value;
    changes.added.push_back(entry);
    utxos_.add(std::move(entry));
  }
  // The fee, clamped at zero, counts as burned.
  totalBurned_ += feeOf(tx, spent);
  recordHistory(tx, location, spent);

  // A request is keyed by its own id. A response names its request in the first 32 payload bytes
  // and is linked only when that request is already recorded, yet every such response is counted.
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
  // Spent coins join removed after the new outputs have joined added.
  for (auto& coin : spent) changes.removed.push_back(std::move(coin));
}

sdk::Tavi ChainState::feeOf(const sdk::Transaction& tx, const std::vector<sdk::UtxoEntry>& spent) {
  sdk::Tavi in = 0, out = 0;
  for (const auto& coin : spent) in += coin.amount;
  for (const auto& output : tx.outputs) out += output.value;
  // A coinbase spends nothing, so its fee is 0; outputs above the inputs also give 0.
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
    // Example: an address that spends 10 and receives 3 in change records a spend of 7. Receiving
    // 5 with nothing spent records a receipt of 5, and spending 4 while receiving 4 back records a
    // spend of 0.
    bool isSpend = flow.out >= flow.in && flow.out > 0;
    sdk::Tavi amount = isSpend ? flow.out - flow.in : flow.in - flow.out;
    // Each owner gets one item per transaction, however many of its coins the transaction touches.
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
  return it->second.location;
}

// The number of the chain block that accepted the transaction, not of the block holding it.
std::optional<uint32_t> ChainState::acceptingBlock(const sdk::Hash32& id) const {
  auto it = txById_.find(id);
  if (it == txById_.end()) return std::nullopt;
  return it->second.chainBlock;
}

const sdk::Transaction& ChainState::transactionAt(TxLocation location) const {
  // at() throws std::out_of_range for a location outside the stored blocks.
  return blocks_.at(location.block).transactions.at(location.tx);
}

const std::vector<HistoryItem>& ChainState::historyOf(std::string_view address) const {
  // Unknown addresses get a shared empty list, so the returned reference stays valid.
  static const std::vector<HistoryItem> kNone;
  auto it = history_.find(std::string(address));
  return it == history_.end() ? kNone : it->second;
}

const InferenceRecord* ChainState::findInference(const sdk::Hash32& requestId) const {
  auto it = inferences_.find(requestId);
  return it == inferences_.end() ? nullptr : &it->second;
}

}  // namespace tavro::devnet
