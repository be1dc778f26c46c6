// Coins and incoming transfers of a funded address, read from tavro-devnet
// (its node and its explorer) through the engine.
#include <gtest/gtest.h>

#include "devnet/devnet_process.h"
#include "engine/coins/coins_test_support.h"
#include "sdk/keys.h"

namespace tavro::engine::testing {
namespace {

using devnet::testing::DevnetProcess;
using devnet::testing::httpRequest;
using nlohmann::json;

// A fixed private key, so the funded devnet address is the same on every run.
std::string devnetAddress() { return sdk::PrivateKey(std::string(63, '4') + "1").toAddress("devnet").toString(); }

// Any reply other than 200 fails the test at once, showing the devnet path and the body.
void post(const DevnetProcess& devnet, const std::string& path, const json& body) {
  auto reply = httpRequest(devnet.httpPort(), "POST", path, body.dump());
  ASSERT_EQ(reply.status, 200u) << path << ": " << reply.body;
}

TEST(CoinsDevnet, FundedCoinsAndIncomingTransfersOfTheActiveAddress) {
  // No simulated miners, so the funding and mining calls below are the only source of new coins.
  DevnetProcess devnet({"--block-ms", "0", "--miners", "0"});
  const std::string address = devnetAddress();
  // Three transfers of 150,000,000 plus two mining rewards of 500,000,000 give five coins worth
  // 450,000,000 + 1,000,000,000 = 1,450,000,000, the totals checked below.
  post(devnet, "/devnet/fund", {{"address", address}, {"amountTavi", 150'000'000}, {"count", 3}, {"coinbase", false}});
  post(devnet, "/devnet/fund", {{"address", address}, {"amountTavi", 500'000'000}, {"count", 2}, {"coinbase", true}});
  post(devnet, "/devnet/mine", {{"blocks", 20}});

  CoinsFixture f(devnet.rpcUrl(), "http://127.0.0.1:" + std::to_string(devnet.httpPort()));
  f.openAccount(address);

  UtxoStats stats = f.run(f.engine->utxoStats());
  EXPECT_EQ(stats.count, 5u);
  EXPECT_EQ(stats.totalTavi, 1'450'000'000u);

  // The mining rewards are 20 DAA old: held back; the rest passes even strictly.
  std::vector<CoinRecord> spendable = f.run(f.engine->fetchEntries(true));
  ASSERT_EQ(spendable.size(), 3u);
  for (const CoinRecord& coin : spendable) {
    EXPECT_FALSE(coin.isCoinbase);
    EXPECT_EQ(coin.address, address);
  }
  EXPECT_TRUE(f.engine->state().nodeDaa.has_value());
  // Outpoint keys ignore maturity, so all five coins appear, immature mining rewards included.
  EXPECT_EQ(f.run(f.engine->fetchOutpointKeys()).size(), 5u);

  std::vector<ReceivedEntry> received = f.run(f.engine->receivedEntries());
  ASSERT_FALSE(received.empty());
  Tavi coinbaseTotal = 0;
  Tavi transferTotal = 0;
  for (size_t i = 0; i < received.size(); ++i) {
    if (i > 0) {
      // Received entries come newest first: the DAA score never rises along the list.
      EXPECT_GE(received[i - 1].daaScore, received[i].daaScore);
    }
    ASSERT_TRUE(received[i].isCoinbase.has_value());
    (*received[i].isCoinbase ? coinbaseTotal : transferTotal) += received[i].amountTavi;
  }
  EXPECT_EQ(coinbaseTotal, 1'000'000'000u);
  EXPECT_EQ(transferTotal, 450'000'000u);

  // An explorer that answers 503 gives the message, not a crash.
  post(devnet, "/devnet/fault", {{"mode", "http503"}, {"durationMs", 5000}});
  // Asked while the 5000 ms fault is active, receivedEntries gives this message in place of the
  // history.
  EXPECT_EQ(f.failure(f.engine->receivedEntries()), "Explorer API unreachable — transaction history not updated.");
}

}  // namespace
}  // namespace tavro::engine::testing
