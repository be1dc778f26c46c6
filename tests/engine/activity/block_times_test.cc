// The block-time cache and lookup: what is read once, what is read again,
// and what the explorer's record must hold.
#include <gtest/gtest.h>

#include "engine/activity/block_times.h"
#include "engine/engine_test_support.h"

namespace tavro::engine::testing {
namespace {

using nlohmann::json;

// A 64-character string of one character, shaped like a transaction id or block hash.
std::string hex64(char c) { return std::string(64, c); }

// Answers both lookups from the two maps and logs every read in order, so the tests can count what
// the lookup asked for.
struct FakeChain {
  std::map<std::string, std::string> blockOfTx;  // txid -> block hash
  std::map<std::string, BlockTime> blocks;       // hash -> header
  std::vector<std::string> txReads;
  std::vector<std::string> blockReads;

  // The lambdas capture this, so the FakeChain must outlive any lookup given these steps. A key
  // missing from either map answers std::nullopt.
  BlockTimeSteps steps() {
    return {
        [this](std::string txid) -> boost::asio::awaitable<std::optional<std::string>> {
          txReads.push_back(txid);
          auto it = blockOfTx.find(txid);
          co_return it == blockOfTx.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        [this](std::string hash) -> boost::asio::awaitable<std::optional<BlockTime>> {
          blockReads.push_back(hash);
          auto it = blocks.find(hash);
          co_return it == blocks.end() ? std::nullopt : std::optional<BlockTime>(it->second);
        },
    };
  }
};

TEST(BlockTimes, EachTransactionAndEachBlockIsReadOnceAndWhatIsUnknownIsAskedAgain) {
  boost::asio::io_context io;
  FakeChain chain;
  const BlockTime a{hex64('a'), 1'765'000'000'000, 100};
  const BlockTime b{hex64('b'), 1'765'000'001'000, 101};
  chain.blocks = {{a.blockHash, a}, {b.blockHash, b}};
  // Transaction 4 names block c, which is not in blocks, so its time stays unknown. Transaction 5
  // names no block at all.
  chain.blockOfTx = {{hex64('1'), a.blockHash}, {hex64('2'), a.blockHash}, {hex64('3'), b.blockHash},
                     {hex64('4'), hex64('c')},  // a block the node does not know
                     {hex64('d'), a.blockHash}};
  BlockTimeCache cache;
  const std::vector<std::string> asked{hex64('1'), hex64('2'), "not a txid", hex64('3'), hex64('4'),
                                       hex64('5'), std::string(64, 'D')};

  std::vector<TransactionTime> first = runToEnd(io, lookUpTransactionTimes(asked, cache, chain.steps()));
  ASSERT_EQ(first.size(), asked.size());
  EXPECT_EQ(first[0], (TransactionTime{hex64('1'), a}));
  EXPECT_EQ(first[1], (TransactionTime{hex64('2'), a}));
  EXPECT_EQ(first[2], (TransactionTime{"not a txid", std::nullopt}));
  EXPECT_EQ(first[3], (TransactionTime{hex64('3'), b}));
  EXPECT_EQ(first[4].block, std::nullopt);
  EXPECT_EQ(first[5].block, std::nullopt);
  // An upper-case id is the same transaction, answered under the id asked.
  EXPECT_EQ(first[6], (TransactionTime{std::string(64, 'D'), a}));
  // "not a txid" is never read because it is not 64 hex digits. The upper-case D id is read as
  // hex64('d'), after the others.
  EXPECT_EQ(chain.txReads, (std::vector<std::string>{hex64('1'), hex64('2'), hex64('3'), hex64('4'), hex64('5'),
                                                      hex64('d')}));
  // Block a backs three transactions but is read once. Each distinct hash is read a single time.
  EXPECT_EQ(chain.blockReads, (std::vector<std::string>{hex64('a'), hex64('b'), hex64('c')}));

  // Asked again: only what was not known is read again.
  chain.txReads.clear();
  chain.blockReads.clear();
  // The cache already holds the blocks of 1, 2, 3, 4 and d, and the times of a and b. Only
  // transaction 5 and block c are read again.
  std::vector<TransactionTime> second = runToEnd(io, lookUpTransactionTimes(asked, cache, chain.steps()));
  EXPECT_EQ(second, first);
  EXPECT_EQ(chain.txReads, (std::vector<std::string>{hex64('5')}));
  EXPECT_EQ(chain.blockReads, (std::vector<std::string>{hex64('c')}));
  // The counters span both lookups: 6 + 1 transaction reads and 3 + 1 block reads.
  EXPECT_EQ(cache.transactionReads(), 7u);
  EXPECT_EQ(cache.blockReads(), 4u);
}

TEST(BlockTimes, TheCacheForgetsItsOldestEntriesBeyondItsCapacity) {
  BlockTimeCache cache;
  auto id = [](size_t i) { return std::to_string(i); };
  // Fills kCapacity + 1 entries in each map. Each BlockTime is keyed by its hash, id(i), with
  // timeMs equal to i.
  for (size_t i = 0; i <= BlockTimeCache::kCapacity; ++i) {
    cache.rememberBlockOf(id(i), "block " + id(i));
    cache.rememberTime(BlockTime{id(i), i, i});
  }
  // The first entry, id 0, is the one evicted from both maps.
  EXPECT_EQ(cache.blockOf(id(0)), std::nullopt);
  EXPECT_EQ(cache.timeOf(id(0)), std::nullopt);
  EXPECT_EQ(cache.blockOf(id(1)), "block 1");
  EXPECT_EQ(cache.timeOf(id(BlockTimeCache::kCapacity))->timeMs, BlockTimeCache::kCapacity);
  // Remembering a known entry again does not push an older one out.
  cache.rememberBlockOf(id(5), "block 5");
  EXPECT_EQ(cache.blockOf(id(1)), "block 1");
}

// Accepts exactly 64 hex digits in block_hash and returns them in lower case. Anything else,
// including a null hash for a transaction not yet in a block, gives std::nullopt.
TEST(BlockTimes, TheBlockOfAnExplorerRecord) {
  const std::string hash = hex64('e');
  struct Case {
    const char* name;
    json record;
    std::optional<std::string> block;
  };
  const std::vector<Case> cases{
      {"a block hash", {{"block_hash", hash}, {"timestamp_ms", 1}}, hash},
      {"upper case", {{"block_hash", std::string(64, 'E')}}, hash},
      {"63 digits", {{"block_hash", std::string(63, 'e')}}, std::nullopt},
      {"not hexadecimal", {{"block_hash", std::string(63, 'e') + "g"}}, std::nullopt},
      {"a number", {{"block_hash", 12}}, std::nullopt},
      {"null: not in a block", {{"block_hash", nullptr}}, std::nullopt},
      {"missing", {{"tx_id", hash}}, std::nullopt},
      {"not an object", json::array({hash}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(blockHashOfTransactionRecord(c.record), c.block) << c.name;
}

}  // namespace
}  // namespace tavro::engine::testing
