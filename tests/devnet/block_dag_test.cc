// The devnet's DAG rules on the in-process chain: blocks mined beside each
// other merge, blue and DAA scores count the past, the sink and the
// virtual's UTXO set follow the selected chain through reorganisations, and
// the same seed mines the same DAG.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <tuple>

#include <unistd.h>

#include "devnet/block_log.h"
#include "devnet/chain_state.h"
#include "devnet/coinbase.h"
#include "sdk/error.h"
#include "sdk/keys.h"
#include "sdk/script.h"
#include "sdk/signing.h"

namespace tavro::devnet {
namespace {

const sdk::PrivateKey kKey(std::string(64, '1'));
const sdk::PrivateKey kMinerKey(std::string(64, '2'));
constexpr sdk::Tavi kCoin = 1'000'000'000;
constexpr sdk::Tavi kFee = 50'000'000;
constexpr uint64_t kDaaPerBlock = 2;

class DagChain {
 public:
  explicit DagChain(uint64_t seed = 1) : chain_(params(seed)) {
    chain_.addVirtualListener([this](const UtxoChanges& changes, uint64_t) { lastChanges = changes; });
  }

  static ChainParams params(uint64_t seed) {
    ChainParams p;
    p.seed = seed;
    p.daaPerBlock = kDaaPerBlock;
    return p;
  }

  ChainState& chain() { return chain_; }

  static sdk::Transaction coinbase(uint64_t blueScore, const std::string& variant) {
    CoinbaseTags tags;
    tags.variant = variant;
    return makeCoinbase(blueScore, 500'000'000, sdk::payToPublicKeyScript(kMinerKey.xOnlyPublicKey()), tags);
  }

  void round(uint32_t lanes) {
    std::vector<sdk::Transaction> coinbases;
    for (uint32_t lane = 0; lane < lanes; ++lane) {
      coinbases.push_back(coinbase(chain_.nextBlueScore(), lane == 0 ? "" : "lane:" + std::to_string(lane + 1)));
    }
    chain_.mineRound(std::move(coinbases), clock_ += 1000);
  }

  // One coin of `amount` for the key, accepted at once.
  sdk::UtxoEntry fund(sdk::Tavi amount) {
    sdk::Transaction funding;
    funding.outputs.push_back({amount, sdk::payToPublicKeyScript(kKey.xOnlyPublicKey())});
    std::string tag = "fund/" + std::to_string(chain_.blocks().size());
    funding.payload.assign(tag.begin(), tag.end());
    const Block& block = chain_.mineBlock(coinbase(chain_.nextBlueScore(), ""), clock_ += 1000, {funding});
    return *chain_.utxos().find({block.txIds.back(), 0});
  }

  // Submits a signed spend of `coin` paying `to` (the miner key); returns
  // its id.
  sdk::Hash32 send(const sdk::UtxoEntry& coin, const sdk::PrivateKey& to = kMinerKey) {
    sdk::Transaction tx;
    tx.inputs.push_back({coin.outpoint, {}, 0, 1, coin});
    tx.outputs.push_back({coin.amount - kFee, sdk::payToPublicKeyScript(to.xOnlyPublicKey())});
    std::vector<sdk::PrivateKey> keys{kKey};
    return chain_.submit(sdk::signTransaction(tx, keys, true));
  }

  ReorgOutcome reorg(uint32_t depth, std::optional<sdk::Hash32> conflictWith = std::nullopt) {
    return chain_.reorganize(depth, conflictWith, coinbase, clock_ += 1000);
  }

  UtxoChanges lastChanges;

 private:
  ChainState chain_;
  uint64_t clock_ = 1'000'000;
};

// Every block's past, by walking its parents: the oracle for blue score.
std::set<uint32_t> pastOf(const BlockDag& dag, uint32_t block) {
  std::set<uint32_t> past;
  std::vector<uint32_t> pending(dag.at(block).parents);
  while (!pending.empty()) {
    uint32_t next = pending.back();
    pending.pop_back();
    if (!past.insert(next).second) continue;
    pending.insert(pending.end(), dag.at(next).parents.begin(), dag.at(next).parents.end());
  }
  return past;
}

bool hasOutpoint(const std::vector<sdk::UtxoEntry>& coins, const sdk::Outpoint& outpoint) {
  return std::any_of(coins.begin(), coins.end(), [&](const auto& coin) { return coin.outpoint == outpoint; });
}

TEST(BlockDag, ParallelRoundsMergeEveryTipWithScoresThatCountThePast) {
  DagChain dag;
  for (int i = 0; i < 6; ++i) dag.round(3);
  const ChainState& chain = dag.chain();
  const BlockDag& shape = chain.dag();
  ASSERT_EQ(shape.size(), 1u + 6 * 3);
  EXPECT_EQ(shape.tips().size(), 3u);
  for (uint32_t b = 1; b < shape.size(); ++b) {
    const Block& block = chain.blocks()[b];
    SCOPED_TRACE("block " + std::to_string(b));
    EXPECT_EQ(block.mergedParents.size(), b <= 3 ? 0u : 2u);  // after the first round, the 3 tips
    EXPECT_EQ(block.blueScore, pastOf(shape, b).size());
    EXPECT_EQ(block.daaScore, block.blueScore * kDaaPerBlock);
    uint32_t best = shape.at(b).parents.front();
    for (uint32_t parent : shape.at(b).parents) {
      if (shape.ranksBefore(parent, best)) best = parent;
    }
    EXPECT_EQ(chain.blocks()[best].hash, block.selectedParent);
  }
  uint32_t best = shape.tips().front();
  for (uint32_t tip : shape.tips()) {
    if (shape.ranksBefore(tip, best)) best = tip;
  }
  EXPECT_EQ(chain.sink().hash, chain.blocks()[best].hash);
  EXPECT_EQ(chain.virtualDaaScore(), chain.sink().daaScore);
  // Every lane's coinbase is accepted once merged: the last round's side lanes are not merged yet.
  EXPECT_EQ(chain.totalIssued(), (6 * 3 - 2) * 500'000'000ull);
}

TEST(BlockDag, ATransactionMinedInEveryLaneIsAcceptedOnce) {
  DagChain dag;
  dag.round(3);
  auto coin = dag.fund(kCoin);
  sdk::Hash32 sent = dag.send(coin);
  dag.round(3);  // all three lanes carry it
  dag.round(3);  // and the next round merges them
  EXPECT_EQ(dag.chain().mempoolSize(), 0u);
  ASSERT_TRUE(dag.chain().findTransaction(sent));
  EXPECT_EQ(dag.chain().historyOf(kKey.toAddress("devnet").toString()).size(), 2u);  // funded, spent
  EXPECT_EQ(dag.chain().totalBurned(), kFee);
  EXPECT_NE(dag.chain().utxos().find({sent, 0}), nullptr);
  EXPECT_EQ(dag.chain().utxos().find(coin.outpoint), nullptr);
}

// A replaced branch whose second spend takes the first one's output is
// merged again in one change: the passing coin is in neither list, so a
// listener applying removals before additions keeps no coin that is gone.
TEST(BlockDag, ACoinCreatedAndSpentWithinOneChangeIsNotNotified) {
  DagChain dag;
  dag.round(1);
  sdk::UtxoEntry coin = dag.fund(kCoin);
  sdk::Hash32 first = dag.send(coin, kKey);
  dag.round(1);
  const sdk::UtxoEntry passing = *dag.chain().utxos().find({first, 0});
  sdk::Hash32 second = dag.send(passing);
  dag.round(1);
  dag.reorg(2);
  ASSERT_FALSE(dag.chain().findTransaction(second).has_value());
  dag.round(1);  // merges both again
  ASSERT_TRUE(dag.chain().findTransaction(first));
  ASSERT_TRUE(dag.chain().findTransaction(second));
  EXPECT_FALSE(hasOutpoint(dag.lastChanges.added, passing.outpoint));
  EXPECT_FALSE(hasOutpoint(dag.lastChanges.removed, passing.outpoint));
  EXPECT_TRUE(hasOutpoint(dag.lastChanges.added, {second, 0}));
  EXPECT_TRUE(hasOutpoint(dag.lastChanges.removed, coin.outpoint));
}

// A spend accepted five blocks deep, then a reorganisation of depth 5.
struct ReorgCase {
  const char* name;
  bool withConflict;
};

class ReorgTest : public ::testing::TestWithParam<ReorgCase> {};

TEST_P(ReorgTest, ReplacesTheSinkAndTheUtxoSetAsDocumented) {
  DagChain dag;
  dag.round(1);
  auto coin = dag.fund(kCoin);
  sdk::Hash32 sent = dag.send(coin);
  for (int i = 0; i < 5; ++i) dag.round(1);  // the first accepts the spend
  ChainState& chain = dag.chain();
  const Block oldSink = chain.sink();
  const uint64_t acceptedAt = chain.utxos().find({sent, 0})->blockDaaScore;

  ReorgOutcome outcome = dag.reorg(5, GetParam().withConflict ? std::optional(sent) : std::nullopt);

  EXPECT_EQ(outcome.fork, chain.blocks()[*chain.blockIndex(oldSink.hash) - 5].hash);
  EXPECT_EQ(outcome.sideBlocks.size(), 6u);  // one more than the branch it replaces
  EXPECT_EQ(chain.sink().hash, outcome.sideBlocks.back());
  EXPECT_GT(chain.sink().blueScore, oldSink.blueScore);
  EXPECT_EQ(chain.virtualDaaScore(), chain.sink().daaScore);
  // The spend left the selected chain: its coin is gone and the funding coin is back, or spent by the conflict.
  EXPECT_FALSE(chain.findTransaction(sent));
  EXPECT_TRUE(hasOutpoint(dag.lastChanges.removed, {sent, 0}));
  EXPECT_EQ(chain.utxos().find({sent, 0}), nullptr);
  if (GetParam().withConflict) {
    ASSERT_TRUE(outcome.conflictId);
    const sdk::UtxoEntry* paidBack = chain.utxos().find({*outcome.conflictId, 0});
    ASSERT_NE(paidBack, nullptr);
    EXPECT_EQ(paidBack->amount, kCoin - kFee);  // the input's value less the original fee
    EXPECT_EQ(paidBack->address, kKey.toAddress("devnet").toString());
    EXPECT_TRUE(hasOutpoint(dag.lastChanges.added, paidBack->outpoint));
    EXPECT_EQ(chain.utxos().find(coin.outpoint), nullptr);
  } else {
    EXPECT_FALSE(outcome.conflictId);
    EXPECT_NE(chain.utxos().find(coin.outpoint), nullptr);
  }

  // The next block merges the old branch: the spend comes back with a later
  // DAA score, unless the conflict spent its coin first.
  dag.round(1);
  EXPECT_EQ(chain.blocks().back().mergedParents, std::vector<sdk::Hash32>{oldSink.hash});
  if (GetParam().withConflict) {
    EXPECT_FALSE(chain.findTransaction(sent));
    EXPECT_NE(chain.utxos().find({*outcome.conflictId, 0}), nullptr);
  } else {
    ASSERT_TRUE(chain.findTransaction(sent));
    EXPECT_EQ(chain.utxos().find({sent, 0})->blockDaaScore, chain.sink().daaScore);
    EXPECT_GT(chain.sink().daaScore, acceptedAt);
    EXPECT_TRUE(hasOutpoint(dag.lastChanges.added, {sent, 0}));
  }
  // Every coin the key owns, or that paid the key's spend, is counted once.
  sdk::Tavi keyBalance = chain.utxos().balance(kKey.toAddress("devnet").toString());
  EXPECT_EQ(keyBalance, GetParam().withConflict ? kCoin - kFee : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReorgTest,
                         ::testing::Values(ReorgCase{"WithoutConflict", false}, ReorgCase{"WithConflict", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockDag, ParallelReorgKeepsScoresConsistentAndMovesTheVirtualForward) {
  DagChain dag;
  for (int i = 0; i < 4; ++i) dag.round(3);
  const uint64_t before = dag.chain().virtualDaaScore();
  dag.reorg(2);
  EXPECT_GT(dag.chain().virtualDaaScore(), before);
  dag.round(3);
  const BlockDag& shape = dag.chain().dag();
  for (uint32_t b = 1; b < shape.size(); ++b) {
    EXPECT_EQ(dag.chain().blocks()[b].blueScore, pastOf(shape, b).size()) << "block " << b;
  }
}

TEST(BlockDag, RefusedReorganisationsNameTheirReasonAndChangeNothing) {
  DagChain dag;
  dag.round(1);
  auto early = dag.fund(kCoin);
  sdk::Hash32 deep = dag.send(early);
  dag.round(1);
  for (int i = 0; i < 3; ++i) dag.round(1);
  const sdk::Hash32 coinbaseId = dag.chain().sink().txIds.front();
  struct Case {
    uint32_t depth;
    std::optional<sdk::Hash32> conflict;
    const char* reason;
  };
  const Case cases[] = {
      {0, std::nullopt, "depth must be 1 to"},
      {7, std::nullopt, "depth must be 1 to 6"},
      {2, sdk::Hash32{}, "is not accepted"},
      {2, coinbaseId, "spends no coins"},
      {2, deep, "at or below the fork"},
  };
  const sdk::Hash32 sink = dag.chain().sink().hash;
  const size_t blocks = dag.chain().blocks().size();
  for (const auto& c : cases) {
    try {
      dag.reorg(c.depth, c.conflict);
      ADD_FAILURE() << "accepted " << c.reason;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(dag.chain().sink().hash, sink);
  EXPECT_EQ(dag.chain().blocks().size(), blocks);
}

sdk::Tavi sumOfCoins(const UtxoIndex& utxos) {
  sdk::Tavi sum = 0;
  utxos.forEach([&](const sdk::UtxoEntry& coin) { sum += coin.amount; });
  return sum;
}

// Rounds, sends and reorganisations in a seeded mix: the state kept step by
// step matches a replay of the same blocks, and no coin is counted twice.
TEST(BlockDag, ManyReorganisationsKeepTheStateEqualToAReplay) {
  DagChain dag;
  ChainState replayed(DagChain::params(1));
  size_t replayedBlocks = 1;
  std::mt19937_64 draw(42);
  dag.round(3);
  std::vector<sdk::UtxoEntry> wallet;
  for (int i = 0; i < 4; ++i) wallet.push_back(dag.fund(kCoin));
  for (int step = 0; step < 40; ++step) {
    const uint64_t pick = draw() % 4;
    if (pick == 0 && !wallet.empty()) {
      auto coin = wallet.back();
      wallet.pop_back();
      if (dag.chain().utxos().find(coin.outpoint)) dag.send(coin);
    } else if (pick == 1) {
      auto chain = dag.chain().dag().selectedChain(dag.chain().dag().sink());
      dag.reorg(static_cast<uint32_t>(1 + draw() % std::min<size_t>(3, chain.size() - 1)));
    } else {
      dag.round(1 + static_cast<uint32_t>(draw() % 3));
    }
    const ChainState& chain = dag.chain();
    ASSERT_EQ(sumOfCoins(chain.utxos()), chain.totalIssued() - chain.totalBurned()) << "step " << step;
  }
  for (; replayedBlocks < dag.chain().blocks().size(); ++replayedBlocks) {
    replayed.applyBlock(dag.chain().blocks()[replayedBlocks]);
  }
  EXPECT_EQ(replayed.sink().hash, dag.chain().sink().hash);
  EXPECT_EQ(replayed.totalIssued(), dag.chain().totalIssued());
  EXPECT_EQ(replayed.totalBurned(), dag.chain().totalBurned());
  std::vector<sdk::UtxoEntry> kept, fresh;
  dag.chain().utxos().forEach([&](const sdk::UtxoEntry& coin) { kept.push_back(coin); });
  replayed.utxos().forEach([&](const sdk::UtxoEntry& coin) { fresh.push_back(coin); });
  auto byOutpoint = [](const sdk::UtxoEntry& a, const sdk::UtxoEntry& b) {
    return std::tie(a.outpoint.transactionId, a.outpoint.index) < std::tie(b.outpoint.transactionId, b.outpoint.index);
  };
  std::sort(kept.begin(), kept.end(), byOutpoint);
  std::sort(fresh.begin(), fresh.end(), byOutpoint);
  EXPECT_EQ(kept, fresh);
}

std::vector<sdk::Hash32> mineScript(uint64_t seed) {
  DagChain dag(seed);
  dag.round(3);
  auto coin = dag.fund(kCoin);
  sdk::Hash32 sent = dag.send(coin);
  for (int i = 0; i < 3; ++i) dag.round(3);  // the first accepts the spend
  dag.reorg(3, sent);
  dag.round(3);
  std::vector<sdk::Hash32> hashes;
  for (const auto& block : dag.chain().blocks()) hashes.push_back(block.hash);
  hashes.push_back(dag.chain().sink().hash);
  return hashes;
}

TEST(BlockDag, TheSameSeedMinesTheSameDag) {
  EXPECT_EQ(mineScript(7), mineScript(7));
  EXPECT_NE(mineScript(7).front(), mineScript(8).front());
}

TEST(BlockDag, MergingBlocksReplayFromTheLogToTheSameState) {
  const auto dir = std::filesystem::temp_directory_path() / ("tavro-dag-log-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  DagChain dag;
  {
    BlockLog log(dir);
    dag.chain().addBlockListener([&](const Block& block) { log.appendBlock(block); });
    dag.round(3);
    auto coin = dag.fund(kCoin);
    sdk::Hash32 sent = dag.send(coin);
    dag.round(3);
    dag.reorg(1, sent);
    dag.round(3);
  }
  BlockLog log(dir);
  ChainState replayed(DagChain::params(1));
  for (auto& block : log.readAll().blocks) replayed.applyBlock(std::move(block));
  std::filesystem::remove_all(dir);
  EXPECT_EQ(replayed.blocks().size(), dag.chain().blocks().size());
  EXPECT_EQ(replayed.sink().hash, dag.chain().sink().hash);
  EXPECT_EQ(replayed.utxos().size(), dag.chain().utxos().size());
  EXPECT_EQ(replayed.totalIssued(), dag.chain().totalIssued());
}

}  // namespace
}  // namespace tavro::devnet
