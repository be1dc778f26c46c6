// The block times of funded transactions, read from tavro-devnet through
// the engine: the explorer names each block, the node gives its time, and
// each is read once for the open wallet.
#include <gtest/gtest.h>

#include <algorithm>

#include "devnet/devnet_process.h"
#include "engine/coins/coins_test_support.h"
#include "engine/engine_test_peer.h"
#include "sdk/keys.h"

namespace tavro::engine::testing {
namespace {

using devnet::testing::DevnetProcess;
using devnet::testing::httpRequest;
using devnet::testing::postControl;
using nlohmann::json;

std::string devnetAddress() { return sdk::PrivateKey(std::string(63, '7') + "1").toAddress("devnet").toString(); }

struct Funding {
  std::string blockHash;
  uint64_t daaScore = 0;
  std::vector<std::string> txids;
};

Funding fund(const DevnetProcess& devnet, const std::string& address, int count) {
  json answer = postControl(devnet, "/devnet/fund",
                            {{"address", address}, {"amountTavi", 100'000'000}, {"count", count}, {"coinbase", false}});
  return {answer["blockHash"].get<std::string>(), answer["daaScore"].get<uint64_t>(),
          answer["transactionIds"].get<std::vector<std::string>>()};
}

TEST(BlockTimesDevnet, EachBlockOfTheWalletsTransactionsIsReadOnceWithTheNodesTime) {
  DevnetProcess devnet({"--block-ms", "0", "--miners", "0"});
  const std::string address = devnetAddress();
  // Three blocks; the last holds two transactions (1,000 coins each at most).
  std::vector<Funding> fundings{fund(devnet, address, 1), fund(devnet, address, 1), fund(devnet, address, 1500)};
  ASSERT_EQ(fundings[2].txids.size(), 2u);

  CoinsFixture f(devnet.rpcUrl(), "http://127.0.0.1:" + std::to_string(devnet.httpPort()));
  f.openAccount(address);

  std::vector<std::string> txids;
  for (const Funding& funding : fundings) txids.insert(txids.end(), funding.txids.begin(), funding.txids.end());
  const std::string unknown(64, '0');
  txids.push_back(unknown);

  std::vector<TransactionTime> times = f.run(f.engine->transactionTimes(txids));
  ASSERT_EQ(times.size(), txids.size());
  size_t at = 0;
  for (const Funding& funding : fundings) {
    json block = httpRequest(devnet.httpPort(), "GET", "/api/v1/blocks/" + funding.blockHash).json();
    for (const std::string& txid : funding.txids) {
      const TransactionTime& time = times[at++];
      EXPECT_EQ(time.txid, txid);
      ASSERT_TRUE(time.block.has_value()) << txid;
      EXPECT_EQ(time.block->blockHash, funding.blockHash);
      EXPECT_EQ(time.block->daaScore, funding.daaScore);
      EXPECT_EQ(time.block->timeMs, block["timestamp_ms"].get<uint64_t>());
    }
  }
  EXPECT_EQ(times.back(), (TransactionTime{unknown, std::nullopt}));

  const BlockTimeCache& cache = EngineTestPeer::state(*f.engine).blockTimes;
  EXPECT_EQ(cache.transactionReads(), 5u);  // the four funded and the unknown one
  EXPECT_EQ(cache.blockReads(), 3u);

  // Asked again, in another order: nothing is read but the unknown one.
  std::reverse(txids.begin(), txids.end());
  std::vector<TransactionTime> again = f.run(f.engine->transactionTimes(txids));
  std::reverse(again.begin(), again.end());
  EXPECT_EQ(again, times);
  EXPECT_EQ(cache.transactionReads(), 6u);
  EXPECT_EQ(cache.blockReads(), 3u);

  // Locking ends the wallet session and its cache.
  f.run(f.engine->lock());
  EXPECT_EQ(EngineTestPeer::state(*f.engine).blockTimes, BlockTimeCache{});
}

}  // namespace
}  // namespace tavro::engine::testing
