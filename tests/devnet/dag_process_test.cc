// A --parallel devnet as a child process: its blocks merge the tips, the
// RPC and explorer describe the DAG, and POST /devnet/reorg and the reorg
// fault move the sink with UTXO notifications that follow.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "devnet/devnet_process.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/keys.h"
#include "sdk/rpc/rpc_client.h"
#include "sdk/script.h"
#include "sdk/signing.h"

namespace tavro::devnet {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing::DevnetProcess;
using testing::eventually;
using testing::postControl;
using testing::httpRequest;
using testing::IoThread;
using nlohmann::json;

// A fixed test key. Its devnet address is the one the DAG tests fund and watch.
const sdk::PrivateKey kKey(std::string(63, '4') + "9");

std::string keyAddress() { return kKey.toAddress("devnet").toString(); }

// Each test gets a fresh devnet with --parallel 3 and no timed blocks, so blocks appear only
// through /devnet/mine or the reorg fault. An RPC client driven on the IoThread is created for
// each test as well.
class DagProcessTest : public ::testing::Test {
 protected:
  // The client is built on the io thread's executor. io_.run blocks the test thread until connect
  // completes there.
  void SetUp() override {
    client_ = std::make_unique<sdk::RpcClient>(io_.io().get_executor(),
                                               sdk::RpcClientOptions{devnet_.rpcUrl(), sdk::Encoding::Borsh, "devnet"});
    io_.run(client_->connect());
  }
  // Disconnect and destruction run on the io thread, where the client lives. The test thread waits
  // on the promise, so nothing touches the client once TearDown returns. The members are then
  // destroyed in reverse order: client_ (already null), io_ (joins its thread), then devnet_
  // (SIGTERM).
  void TearDown() override {
    std::promise<void> done;
    boost::asio::post(io_.io(), [&] {
      client_->disconnect();
      client_.reset();
      done.set_value();
    });
    done.get_future().get();
  }

  json status() { return httpRequest(devnet_.httpPort(), "GET", "/devnet/status").json(); }

  // Declared first, so the devnet is started before io_ and client_ exist and is stopped after
  // both are gone.
  DevnetProcess devnet_{{"--block-ms", "0", "--parallel", "3"}};
  IoThread io_;
  std::unique_ptr<sdk::RpcClient> client_;
};

TEST_F(DagProcessTest, ParallelBlocksMergeEveryTipAndTheRpcDescribesTheDag) {
  postControl(devnet_, "/devnet/mine", {{"blocks", 3}});
  auto info = io_.run(client_->getBlockDagInfo());
  // Genesis plus three rounds of three parallel blocks: 1 + 3 × 3 = 10.
  EXPECT_EQ(info.blockCount, 1u + 3 * 3);
  EXPECT_EQ(info.tipHashes.size(), 3u);
  // The virtual's parents are the current tips, which are the last round's three blocks.
  EXPECT_EQ(info.virtualParentHashes, info.tipHashes);
  ASSERT_TRUE(info.sink);
  auto sink = io_.run(client_->getBlock({*info.sink, false})).block;
  ASSERT_EQ(sink.header.parentsByLevel.size(), 1u);
  // The sink's parents are the previous round's three blocks, with the selected parent listed
  // first.
  EXPECT_EQ(sink.header.parentsByLevel[0].size(), 3u);
  EXPECT_EQ(sink.header.parentsByLevel[0][0], sink.verboseData.selectedParentHash);
  EXPECT_EQ(sink.header.blueScore, 1u + 3 + 3);  // every block in its past
  EXPECT_EQ(info.virtualDaaScore, sink.header.daaScore);
  auto explorer = httpRequest(devnet_.httpPort(), "GET", "/api/v1/blocks/" + sdk::toHex(*info.sink)).json();
  EXPECT_EQ(explorer["parents"].size(), 3u);
  // With no low hash, paging starts at genesis, and all 10 blocks fit in one page.
  auto page = io_.run(client_->getBlocks({std::nullopt, true, false}));
  EXPECT_EQ(page.blockHashes.size(), info.blockCount);  // every block, in the order mined
}

// Funds the key, spends its coin to another key and mines two blocks. It then asks for a two-block
// reorg whose new branch carries a conflicting spend of the same coin. That conflicting spend pays
// the key 900,000,000 tavi, and a UTXO notification must report the new outpoint as added.
TEST_F(DagProcessTest, ReorgWithConflictReplacesTheSpendAndNotifiesTheChange) {
  std::mutex mutex;
  // The vector is filled by a callback on the io thread and read on the test thread, hence the
  // mutex.
  std::vector<sdk::UtxosChangedNotification> changes;
  // The handler is registered on the io thread, where the client runs, before the subscription is
  // made.
  boost::asio::post(io_.io(), [&] {
    client_->onUtxosChanged([&](const sdk::UtxosChangedNotification& n) {
      std::lock_guard lock(mutex);
      changes.push_back(n);
    });
  });
  io_.run(client_->subscribeUtxosChanged({keyAddress()}));

  postControl(devnet_, "/devnet/fund", {{"address", keyAddress()}, {"amountTavi", 1'000'000'000}});
  auto coins = io_.run(client_->getUtxosByAddresses({keyAddress()})).entries;
  ASSERT_EQ(coins.size(), 1u);
  sdk::Transaction tx;
  tx.inputs.push_back({coins[0].outpoint, {}, 0, 1, coins[0]});
  // Pays a different key, so the watched address holds nothing once this is mined.
  tx.outputs.push_back({900'000'000, sdk::payToPublicKeyScript(sdk::PrivateKey(std::string(64, '5')).xOnlyPublicKey())});
  std::vector<sdk::PrivateKey> keys{kKey};
  auto sent = io_.run(client_->submitTransaction({sdk::signTransaction(tx, keys, true), false})).transactionId;
  postControl(devnet_, "/devnet/mine", {{"blocks", 2}});
  ASSERT_TRUE(io_.run(client_->getUtxosByAddresses({keyAddress()})).entries.empty());
  const uint64_t daaBefore = io_.run(client_->getBlockDagInfo()).virtualDaaScore;

  // Depth 2 is the largest depth allowed after two mined blocks, as the refusal test shows.
  // withConflict names the mined spend to be replaced.
  json reply = postControl(devnet_, "/devnet/reorg", {{"depth", 2}, {"withConflict", sdk::toHex(sent)}});
  ASSERT_TRUE(reply.contains("conflictTransactionId")) << reply.dump();
  auto info = io_.run(client_->getBlockDagInfo());
  EXPECT_EQ(sdk::toHex(*info.sink), reply["sink"]);
  // The new branch must end at a higher DAA score than the branch it replaced.
  EXPECT_GT(info.virtualDaaScore, daaBefore);
  auto after = io_.run(client_->getUtxosByAddresses({keyAddress()})).entries;
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(sdk::toHex(after[0].outpoint.transactionId), reply["conflictTransactionId"]);
  EXPECT_EQ(after[0].amount, 900'000'000u);
  // Notifications arrive asynchronously, so the test polls until the last one adds exactly the
  // replacement outpoint.
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return !changes.empty() && changes.back().added.size() == 1 &&
           changes.back().added[0].outpoint == after[0].outpoint;
  }));

  // The old branch is merged by the next round; the spend it carries lost.
  postControl(devnet_, "/devnet/mine", {{"blocks", 1}});
  // Merging the old branch leaves the key's UTXOs as they were, and the explorer no longer knows
  // the original spend.
  EXPECT_EQ(io_.run(client_->getUtxosByAddresses({keyAddress()})).entries, after);
  EXPECT_EQ(httpRequest(devnet_.httpPort(), "GET", "/api/v1/transactions/" + sdk::toHex(sent)).status, 404u);
}

// After two mined blocks the allowed depth is 1 to 2. Each bad body must get 400 with its reason:
// depth missing, depth zero, a conflict id that is not hex, and a well-formed id that no accepted
// transaction has.
TEST_F(DagProcessTest, RefusesABadReorgRequest) {
  postControl(devnet_, "/devnet/mine", {{"blocks", 2}});
  struct Case {
    std::string body;
    std::string reason;
  };
  const Case cases[] = {
      {R"({})", "depth is required"},
      {R"({"depth": 0})", "depth must be 1 to 2"},
      {R"({"depth": 1, "withConflict": "zz"})", "withConflict must be"},
      {R"({"depth": 1, "withConflict": ")" + std::string(64, '0') + R"("})", "is not accepted"},
  };
  for (const auto& c : cases) {
    auto reply = httpRequest(devnet_.httpPort(), "POST", "/devnet/reorg", c.body);
    EXPECT_EQ(reply.status, 400u) << c.body;
    EXPECT_THAT(reply.json()["error"].get<std::string>(), HasSubstr(c.reason));
  }
}

// The reorg fault grows the block count and moves the sink with no mine call. After the fault is
// cleared, the reorg count must have risen, and 300 ms later neither the block count nor the reorg
// count may move again.
TEST_F(DagProcessTest, ReorgFaultMovesTheSinkWithoutMining) {
  postControl(devnet_, "/devnet/mine", {{"blocks", 4}});
  const auto before = status();
  // durationMs is long enough that the clear call, not expiry, ends the fault.
  postControl(devnet_, "/devnet/fault", {{"mode", "reorg"}, {"delayMs", 100}, {"durationMs", 60000}});
  EXPECT_TRUE(eventually([&] { return status()["blockCount"].get<uint64_t>() > before["blockCount"].get<uint64_t>(); }));
  EXPECT_NE(status()["sink"], before["sink"]);
  postControl(devnet_, "/devnet/fault", {{"mode", "clear"}});
  const auto settled = status();
  EXPECT_GT(settled["reorgCount"].get<uint64_t>(), before["reorgCount"].get<uint64_t>());
  // The wait is three times the fault's 100 ms delay, which gives a side branch time to appear if
  // clearing had not stopped them.
  std::this_thread::sleep_for(300ms);
  // Cleared: no more side branches.
  EXPECT_EQ(status()["blockCount"], settled["blockCount"]);
  EXPECT_EQ(status()["reorgCount"], settled["reorgCount"]);
}

}  // namespace
}  // namespace tavro::devnet
