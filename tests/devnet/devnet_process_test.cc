// tavro-devnet as a child process on free ports, driven through the SDK's
// RPC client and plain HTTP: signed transfers, notifications, block paging,
// coinbase tags, inference answers, the explorer paths and every fault mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "devnet/devnet_process.h"
#include "inference/coinbase_tags.h"
#include "inference/recipients.h"
#include "inference/request_transaction.h"
#include "inference/sealed_envelope.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/keys.h"
#include "sdk/rpc/rpc_client.h"
#include "sdk/script.h"
#include "sdk/signing.h"

namespace tavro::devnet {
namespace {

using namespace std::chrono_literals;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::DevnetProcess;
using testing::eventually;
using testing::postControl;
using testing::httpRequest;
using testing::IoThread;
using nlohmann::json;

// The fixed key is also kept as hex text, because the sealed request derives its root key from
// that form.
const std::string kKeyHex = std::string(63, '3') + "7";
const sdk::PrivateKey kKey(kKeyHex);
const std::string kVaultScriptHex = "6a0761697661756c74";
// The model id carried by request payloads, as 32 bytes of hex.
const std::string kModelId = "bd34568cd89f5f19c6c3a6e1a61b929bc868709409eaad8e672d85f3c1eb5710";

std::string keyAddress() { return kKey.toAddress("devnet").toString(); }

// Each test gets a devnet that makes a block every 100 ms, so transactions confirm on their own.
// The --block-ms 0 tests, by contrast, mine only through the control.
class DevnetProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client_ = std::make_unique<sdk::RpcClient>(io_.io().get_executor(),
                                               sdk::RpcClientOptions{devnet_.rpcUrl(), sdk::Encoding::Borsh, "devnet"});
    io_.run(client_->connect());
  }
  // Disconnect is posted first and the reset after it, both on the io thread, so the reset runs
  // after disconnect. The test thread waits for the reset before the members are destroyed.
  void TearDown() override {
    boost::asio::post(io_.io(), [this] { client_->disconnect(); });
    std::promise<void> done;
    boost::asio::post(io_.io(), [&] {
      client_.reset();
      done.set_value();
    });
    done.get_future().get();
  }

  std::vector<sdk::UtxoEntry> utxos(const std::string& address) {
    return io_.run(client_->getUtxosByAddresses({address})).entries;
  }

  // A signed transaction spending `coins` into `outputs`, on `subnetwork`.
  static sdk::Transaction signedSpend(const std::vector<sdk::UtxoEntry>& coins,
                                      std::vector<sdk::TransactionOutput> outputs,
                                      sdk::SubnetworkId subnetwork = sdk::kNativeSubnetworkId, sdk::Bytes payload = {}) {
    sdk::Transaction tx;
    for (const auto& coin : coins) tx.inputs.push_back({coin.outpoint, {}, 0, 1, coin});
    tx.outputs = std::move(outputs);
    tx.subnetworkId = subnetwork;
    tx.payload = std::move(payload);
    std::vector<sdk::PrivateKey> keys{kKey};
    return sdk::signTransaction(tx, keys, true);
  }

  // Funds the key with count coins of amount each in one control call. It then returns every coin
  // the key holds, not only the new ones.
  std::vector<sdk::UtxoEntry> fundKey(uint32_t count, sdk::Tavi amount) {
    postControl(devnet_, "/devnet/fund", {{"address", keyAddress()}, {"amountTavi", amount}, {"count", count}});
    return utxos(keyAddress());
  }

  // A public (clear-text) inference request for `prompt`, paid from a fresh coin.
  sdk::Hash32 submitPublicRequest(const std::string& prompt) {
    auto coins = fundKey(1, 2'000'000'000);
    // The implied fee is the coin minus both outputs: 2,000,000,000 − (2,000,000,000 − reward −
    // fee) − reward = fee, which is 30,000,000.
    const sdk::Tavi reward = 105'000'000, fee = 30'000'000;
    sdk::Bytes payload = sdk::fromHex(kModelId);
    for (uint64_t v : {uint64_t{64}}) for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(v >> (8 * i)));
    for (uint64_t v : {reward, fee}) for (int i = 0; i < 8; ++i) payload.push_back(static_cast<uint8_t>(v >> (8 * i)));
    payload.insert(payload.end(), prompt.begin(), prompt.end());
    // Output 0 returns the change to the key. Output 1 pays the reward to the script in
    // kVaultScriptHex, with script version 0.
    auto tx = signedSpend(coins,
                          {{2'000'000'000 - reward - fee, sdk::payToAddressScript(keyAddress())},
                           {reward, {0, sdk::fromHex(kVaultScriptHex)}}},
                          sdk::kAiRequestSubnetworkId, payload);
    return io_.run(client_->submitTransaction({tx, false})).transactionId;
  }

  // Turns a refused submission into its message text and an accepted one into "accepted", so tests
  // can compare outcomes as strings.
  std::string submitError(const sdk::Transaction& tx) {
    try {
      io_.run(client_->submitTransaction({tx, false}));
    } catch (const Error& e) {
      return e.what();
    }
    return "accepted";
  }

  DevnetProcess devnet_{{"--block-ms", "100"}};
  IoThread io_;
  std::unique_ptr<sdk::RpcClient> client_;
};

TEST_F(DevnetProcessTest, ServesTheNodeFactsOfADevnet) {
  auto info = io_.run(client_->getServerInfo());
  EXPECT_EQ(info.networkId, "devnet");
  EXPECT_TRUE(info.isSynced);
  EXPECT_TRUE(info.hasUtxoIndex);
  EXPECT_THAT(info.serverVersion, MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
  // The DAA score must rise with no mine call, since this fixture makes blocks every 100 ms.
  EXPECT_TRUE(eventually([&] { return io_.run(client_->getServerInfo()).virtualDaaScore > info.virtualDaaScore; }));
  auto dag = io_.run(client_->getBlockDagInfo());
  ASSERT_TRUE(dag.sink.has_value());
  EXPECT_EQ(dag.networkId, "devnet");
}

TEST_F(DevnetProcessTest, SignedTransferIsAcceptedNotifiedAndIndexed) {
  std::mutex mutex;
  std::vector<sdk::UtxosChangedNotification> changes;
  // Atomic because the callback writes it on the io thread while the test thread reads it.
  std::atomic<uint64_t> lastDaa{0};
  boost::asio::post(io_.io(), [&] {
    client_->onUtxosChanged([&](const sdk::UtxosChangedNotification& n) {
      std::lock_guard lock(mutex);
      changes.push_back(n);
    });
    client_->onVirtualDaaScoreChanged([&](const auto& n) { lastDaa = n.virtualDaaScore; });
  });
  io_.run(client_->subscribeUtxosChanged({keyAddress()}));
  io_.run(client_->subscribeVirtualDaaScoreChanged());

  auto coins = fundKey(3, 1'000'000'000);
  ASSERT_EQ(coins.size(), 3u);
  // Three coins of 1,000,000,000 tavi give a balance of 3,000,000,000.
  EXPECT_EQ(io_.run(client_->getBalancesByAddresses({keyAddress()})).entries.at(0).balance, 3'000'000'000u);
  EXPECT_TRUE(eventually([&] { std::lock_guard lock(mutex); return !changes.empty() && changes[0].added.size() == 3; }));
  EXPECT_TRUE(eventually([&] { return lastDaa.load() > 0; }));

  // The three coins, 3,000,000,000 in all, go into one 2,900,000,000 output, so the fee is
  // 100,000,000. The history entry later reports that amount as leaving the address.
  auto tx = signedSpend(coins, {{2'900'000'000, sdk::payToAddressScript(keyAddress())}});
  auto accepted = io_.run(client_->submitTransaction({tx, false}));
  EXPECT_EQ(accepted.transactionId, sdk::transactionId(tx));
  // Refused either way: a block may have taken it in meanwhile.
  EXPECT_THAT(submitError(tx), AnyOf(HasSubstr("already in the mempool"), HasSubstr("already in a block")));

  // Once the spend is mined, the three coins are gone and only its single output remains.
  ASSERT_TRUE(eventually([&] { return utxos(keyAddress()).size() == 1; }));
  auto after = utxos(keyAddress());
  EXPECT_EQ(after[0].outpoint, (sdk::Outpoint{accepted.transactionId, 0}));
  EXPECT_EQ(after[0].amount, 2'900'000'000u);
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    for (const auto& n : changes) {
      if (n.removed.size() == 3 && n.added.size() == 1 && n.added[0].outpoint.transactionId == accepted.transactionId) return true;
    }
    return false;
  }));
  // With limit=1 the spend is expected as the only entry returned.
  auto history = httpRequest(devnet_.httpPort(), "GET", "/api/v1/addresses/" + keyAddress() + "?limit=1").json();
  ASSERT_EQ(history["transactions"].size(), 1u);
  EXPECT_EQ(history["transactions"][0]["tx_id"], sdk::toHex(accepted.transactionId));
  EXPECT_EQ(history["transactions"][0]["is_spend"], true);
  EXPECT_EQ(history["transactions"][0]["amount_tavi"], 100'000'000);  // the fee left the address
}

// Mines 250 blocks, more than one page. With no low hash a page holds 100 blocks from genesis. The
// next page starts at the previous page's last hash and repeats it first, so readers must skip
// that block. The second block's parent is that hash.
TEST_F(DevnetProcessTest, BlocksPageFromLowHashAndCoinbasesCarryMinerTags) {
  postControl(devnet_, "/devnet/mine", {{"blocks", 250}});
  auto first = io_.run(client_->getBlocks({std::nullopt, true, true}));
  ASSERT_EQ(first.blockHashes.size(), 100u);
  EXPECT_TRUE(first.blocks[0].header.parentsByLevel.empty());  // starts at genesis
  auto second = io_.run(client_->getBlocks({first.blockHashes.back(), true, true}));
  EXPECT_EQ(second.blockHashes.front(), first.blockHashes.back());
  ASSERT_GE(second.blocks.size(), 2u);
  EXPECT_EQ(second.blocks[1].verboseData.selectedParentHash, first.blockHashes.back());
  EXPECT_EQ(second.blocks[1].header.parentsByLevel.at(0).at(0), first.blockHashes.back());

  auto sink = *io_.run(client_->getBlockDagInfo()).sink;
  auto last = io_.run(client_->getBlocks({sink, true, false}));
  EXPECT_EQ(last.blockHashes.front(), sink);
  EXPECT_TRUE(last.blocks.at(0).transactions.empty());  // transactions left out on request
  // An all-zero hash is expected to throw.
  EXPECT_THROW(io_.run(client_->getBlocks({sdk::Hash32{}, true, true})), Error);

  // The coinbase tags, read the way the wallet reads them.
  auto block = io_.run(client_->getBlock({sink, true})).block;
  // The coinbase is the block's first transaction. Its payload hex is read for the miner's escrow
  // key and capabilities, the same way the wallet reads them.
  std::string payloadHex = sdk::toHex(block.transactions.at(0).payload);
  auto escrow = inference::coinbaseEscrowKey(payloadHex);
  ASSERT_TRUE(escrow.has_value());
  auto capabilities = inference::coinbaseCapabilities(payloadHex);
  ASSERT_FALSE(capabilities.empty());
  // Asking with the block's first listed capability must return the same escrow key that
  // coinbaseEscrowKey found.
  EXPECT_EQ(inference::escrowKeyIfCapable(payloadHex, capabilities[0]), escrow);
  EXPECT_EQ(inference::escrowKeyIfCapable(payloadHex, std::string(64, '0')), std::nullopt);
  auto providers = httpRequest(devnet_.httpPort(), "GET", "/api/v1/ai/providers").json();
  // The explorer's provider cohort must include this miner's escrow key.
  EXPECT_THAT(providers["cohort"].dump(), HasSubstr(*escrow));
}

TEST_F(DevnetProcessTest, PublicInferenceRequestIsAnsweredWithGatewayContent) {
  const std::string prompt = "What is a BlockDAG?";
  const sdk::Hash32 requestId = submitPublicRequest(prompt);
  // The answer comes at least 300 ms after the request, so after this block.
  auto cursor = io_.run(client_->getBlockDagInfo()).sink;
  std::optional<sdk::Bytes> response;
  // Each poll scans pages from the cursor and then moves the cursor to the page's last hash, so
  // only that boundary block is read again. A response is an AI-response transaction whose 78-byte
  // payload starts with the 32-byte request id.
  ASSERT_TRUE(eventually([&] {
    auto page = io_.run(client_->getBlocks({cursor, true, true}));
    for (const auto& block : page.blocks) {
      for (const auto& t : block.transactions) {
        if (t.subnetworkId == sdk::kAiResponseSubnetworkId && t.payload.size() == 78 &&
            std::equal(requestId.begin(), requestId.end(), t.payload.begin())) {
          response = t.payload;
        }
      }
    }
    cursor = page.blockHashes.back();
    return response.has_value();
  }));
  EXPECT_EQ((*response)[40], 0x12);
  EXPECT_EQ((*response)[41], 0x20);

  auto inference = httpRequest(devnet_.httpPort(), "GET", "/api/v1/inference/" + sdk::toHex(requestId)).json();
  EXPECT_EQ(inference["status"], "answered");
  EXPECT_EQ(inference["model"], "qwen3.5-9b-abliterated");
  std::string cid = inference["responses"][0]["cid"];
  // The content id is 46 characters and starts with "Qm". The devnet serves the answer under
  // /ipfs/ with that id.
  EXPECT_EQ(cid.size(), 46u);
  EXPECT_EQ(cid.substr(0, 2), "Qm");
  auto content = httpRequest(devnet_.httpPort(), "GET", "/ipfs/" + cid);
  EXPECT_EQ(content.status, 200u);
  // The served answer echoes the prompt and contains a code fence and a table separator.
  EXPECT_THAT(content.body, HasSubstr(prompt));
  EXPECT_THAT(content.body, HasSubstr("Qwen3.5-9B"));
  EXPECT_THAT(content.body, HasSubstr("```"));
  EXPECT_THAT(content.body, HasSubstr("|---|"));
  EXPECT_EQ(httpRequest(devnet_.httpPort(), "GET", "/ipfs/QmUnknown").status, 404u);
}

// Each body here must be refused with 400: a repeat with no text, empty text, a zero repeat, and a
// repeat of one more than 8 × 1024 × 1024.
TEST_F(DevnetProcessTest, TheNextAnswersTextsCanBeScriptedInOrder) {
  for (const json& refused : {json{{"repeat", 2}}, json{{"text", ""}}, json{{"text", "x"}, {"repeat", 0}},
                              json{{"text", "ab"}, {"repeat", 8 * 1024 * 1024 + 1}}}) {
    EXPECT_EQ(httpRequest(devnet_.httpPort(), "POST", "/devnet/next-answer", refused.dump()).status, 400u) << refused;
  }
  // "| r |\n" is 6 bytes, so three repeats give the 18 bytes the reply reports.
  EXPECT_EQ(postControl(devnet_, "/devnet/next-answer", {{"text", "| r |\n"}, {"repeat", 3}})["bytes"], 18);
  postControl(devnet_, "/devnet/next-answer", {{"text", "second"}});

  // The queued texts are used in order, one per answer: the first request gets the tripled text
  // and the second gets "second".
  for (const char* expected : {"| r |\n| r |\n| r |\n", "second"}) {
    const sdk::Hash32 requestId = submitPublicRequest("Anything");
    std::string cid;
    ASSERT_TRUE(eventually([&] {
      json inference = httpRequest(devnet_.httpPort(), "GET", "/api/v1/inference/" + sdk::toHex(requestId)).json();
      if (inference["status"] != "answered") return false;
      cid = inference["responses"][0]["cid"].get<std::string>();
      return true;
    }));
    EXPECT_EQ(httpRequest(devnet_.httpPort(), "GET", "/ipfs/" + cid).body, expected);
  }
}

// Mines 60 blocks before reading the provider lists, then collects the tier-0 escrow keys of the
// cohort and of the window. The request is sealed to recipients chosen from those keys.
TEST_F(DevnetProcessTest, SealedRequestIsAnsweredToTheRequesterOnly) {
  postControl(devnet_, "/devnet/mine", {{"blocks", 60}});
  auto coin = fundKey(1, 2'000'000'000).at(0);
  std::vector<std::string> cohort, window;
  auto providers = httpRequest(devnet_.httpPort(), "GET", "/api/v1/ai/providers").json();
  for (const auto& entry : providers["cohort"]) {
    if (entry["tier"] == 0) cohort.push_back(entry["escrow_pubkey"]);
  }
  for (const auto& entry : providers["window"]) {
    if (entry["tier"] == 0) window.push_back(entry["escrow_pubkey"]);
  }
  ASSERT_FALSE(cohort.empty());

  // What the chat does: seed from the first input, root key from the chat
  // key, a German prompt sealed to the tier's miners.
  auto seed = inference::requestSeedFromOutpoint(sdk::toHex(coin.outpoint.transactionId), coin.outpoint.index);
  auto rootKey = inference::deriveRequestRootKey(kKeyHex, seed);
  auto recipients = inference::selectRecipients(seed, cohort, window);
  const sdk::Tavi reward = 50'000'000, fee = 30'000'000;
  std::string prompt =
      "Current date and time: Tue, 15 Dec 2026 09:00 UTC (2026-12-15). Mention it only when asked.\n\n"
      "Reply in the language of the user's message below, whatever the language of the material above. "
      "No web search was made for this message.\n\nWie funktioniert ein BlockDAG?\n\nAntworte auf Deutsch.";
  std::string payloadHex =
      inference::sealInferenceRequest({kModelId, 256, reward, fee, prompt, recipients, rootKey.span()});
  inference::InferenceInput input{coin.outpoint.transactionId, coin.outpoint.index, coin.amount,
                                  coin.scriptPublicKey, coin.blockDaaScore, coin.isCoinbase};
  auto unsignedTx = inference::assembleInferenceTransaction(
      {std::span(&input, 1), coin.amount - reward - fee, 0, keyAddress(), reward, payloadHex});
  std::vector<sdk::PrivateKey> keys{kKey};
  auto requestId = io_.run(client_->submitTransaction({sdk::signTransaction(unsignedTx, keys, true), false}))
                       .transactionId;
  std::string path = "/api/v1/inference/" + sdk::toHex(requestId);

  json sealed;
  ASSERT_TRUE(eventually([&] {
    sealed = httpRequest(devnet_.httpPort(), "GET", path).json()["sealed_responses"];
    return !sealed.empty();
  }));
  // The responder must be one of the chosen recipients. The body is opened with the requester's
  // root key, the request id and the responder's key.
  std::string responder = sealed[0]["responder_pubkey"];
  EXPECT_THAT(recipients, ::testing::Contains(responder));
  sdk::Bytes body = sdk::fromHex(sealed[0]["body"].get<std::string>());
  std::string answer = inference::openSealedResponse(rootKey.span(), sdk::toHex(requestId), responder, body);
  EXPECT_THAT(answer, HasSubstr("Wie funktioniert ein BlockDAG?"));
  EXPECT_THAT(answer, HasSubstr("Beantwortet von **Qwen3.5-9B"));
  EXPECT_THAT(answer, HasSubstr("```"));
  // The sealed bytes must not contain the prompt's clear words.
  EXPECT_THAT(std::string(body.begin(), body.end()), ::testing::Not(HasSubstr("BlockDAG")));

  // A root key derived from another private key, with the same seed, must fail to open the body.
  auto otherRoot = inference::deriveRequestRootKey(std::string(64, '5'), seed);
  EXPECT_THROW(inference::openSealedResponse(otherRoot.span(), sdk::toHex(requestId), responder, body), Error);
  auto record = httpRequest(devnet_.httpPort(), "GET", path).json();
  EXPECT_EQ(record["payload_type"], "inference_request_sealed");
  EXPECT_EQ(record["status"], "answered");
  // The published content is the sealed body byte for byte, served as octet-stream.
  auto published = httpRequest(devnet_.httpPort(), "GET", "/ipfs/" + record["responses"][0]["cid"].get<std::string>());
  EXPECT_EQ(published.contentType, "application/octet-stream");
  EXPECT_EQ(published.body, std::string(body.begin(), body.end()));
}

// Each explorer path must answer 200 with the members the wallet reads. Unknown paths, an unknown
// transaction and an unknown API version must answer 404 with an error member, and a malformed
// address 400.
TEST_F(DevnetProcessTest, ExplorerPathsAnswerWithTheMembersTheWalletReads) {
  auto coins = fundKey(2, 500'000'000);
  std::string tx = sdk::toHex(coins[0].outpoint.transactionId);
  auto status = httpRequest(devnet_.httpPort(), "GET", "/devnet/status").json();
  std::string block = status["sink"];
  // The first miner's payout address, used for the paths that describe a miner.
  std::string miner = status["miners"][0]["payoutAddress"];
  struct Case {
    std::string path;
    std::vector<std::string> members;
  };
  const std::vector<Case> cases = {
      {"/api/v1/addresses/" + keyAddress() + "?limit=5", {"transactions"}},
      {"/api/v1/addresses/" + miner + "/holder-reward",
       {"tip_daa", "balance_tavi", "is_miner", "production_24h_tavi", "bracket_bps", "next_bracket",
        "full_bracket_balance_tavi", "window_daa", "income"}},
      {"/api/v1/addresses/" + miner + "/service-strikes",
       {"consecutive_misses", "last_strike_daa_score", "suspended_until_daa_score", "pending_burns", "lifetime_strikes"}},
      {"/api/v1/addresses/" + keyAddress() + "/balance", {"balance_tavi"}},
      {"/api/v1/addresses/" + miner + "/inferences-served", {"served"}},
      {"/api/v1/ai/availability", {"virtual_daa_score", "model_id_hex", "active", "available", "shards"}},
      {"/api/v1/ai/providers", {"cohort", "window"}},
      {"/api/v1/info",
       {"network", "last_daa_score", "hashrate_hps", "block_reward_tvo", "total_blocks", "total_txs",
        "total_supply_tvo", "burned_tvo", "max_supply_tvo", "mined_pct", "total_escrow_tvo", "total_real_inferences"}},
      {"/api/v1/market", {"price_usd", "change_24h_pct", "market_cap_usd", "volume_24h_usd", "updated_ms"}},
      {"/api/v1/transactions/" + tx, {"block_hash", "timestamp_ms", "subnetwork", "mass", "payload_type", "model"}},
      {"/api/v1/blocks/" + block, {"timestamp_ms", "parents"}},
      {"/web/search?q=weather%20forecast", {"results", "fetchedAt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto reply = httpRequest(devnet_.httpPort(), "GET", c.path);
    ASSERT_EQ(reply.status, 200u) << reply.body;
    json body = reply.json();
    for (const auto& member : c.members) EXPECT_TRUE(body.contains(member)) << member;
  }
  auto history = httpRequest(devnet_.httpPort(), "GET", "/api/v1/addresses/" + keyAddress()).json();
  ASSERT_EQ(history["transactions"].size(), 1u);
  auto entry = history["transactions"][0];
  // 1,000,000,000 = 2 × 500,000,000, so the single history entry is one funding transaction
  // carrying both coins.
  EXPECT_EQ(entry["amount_tavi"], 1'000'000'000);
  EXPECT_EQ(entry["is_spend"], false);
  EXPECT_EQ(entry["is_coinbase"], false);
  EXPECT_TRUE(entry["tx_id"].is_string() && entry["daa_score"].is_number());
  auto capabilities = httpRequest(devnet_.httpPort(), "GET", "/api/v1/capabilities").json();
  ASSERT_TRUE(capabilities.is_array());
  EXPECT_TRUE(capabilities[0].contains("model_id_hex") && capabilities[0]["miner_count"].is_number());
  auto search = httpRequest(devnet_.httpPort(), "GET", "/web/search?q=weather%20forecast").json();
  // The search answer is expected to be a fixed result.
  EXPECT_EQ(search["results"][0]["url"], "https://example.org/weather/berlin");
  auto page = httpRequest(devnet_.httpPort(), "GET", "/tx/" + tx);
  EXPECT_THAT(page.contentType, HasSubstr("text/html"));
  EXPECT_THAT(page.body, HasSubstr(tx));

  for (const std::string& path : std::vector<std::string>{"/nope", "/api/v1/transactions/" + std::string(64, '0'), "/api/v2/info"}) {
    auto reply = httpRequest(devnet_.httpPort(), "GET", path);
    EXPECT_EQ(reply.status, 404u) << path;
    EXPECT_TRUE(reply.json().contains("error")) << path;
  }
  EXPECT_EQ(httpRequest(devnet_.httpPort(), "GET", "/api/v1/addresses/notanaddress").status, 400u);
}

// Goes through the fault modes one at a time: reject, http503, http-garbage, stall, delay,
// malformed and drop, then an unknown mode. Between modes the test clears where the next check
// needs normal answers.
TEST_F(DevnetProcessTest, FaultModesTakeEffectAndClear) {
  auto coins = fundKey(1, 1'000'000'000);
  // Signed before any fault, so the same transaction can be refused under reject and accepted
  // after the drop.
  auto tx = signedSpend(coins, {{900'000'000, sdk::payToAddressScript(keyAddress())}});

  // Under reject, a submission fails with the given text as its error.
  postControl(devnet_, "/devnet/fault", {{"mode", "reject"}, {"text", "node is busy, try later"}});
  EXPECT_EQ(submitError(tx), "node is busy, try later");

  postControl(devnet_, "/devnet/fault", {{"mode", "http503"}});
  auto unavailable = httpRequest(devnet_.httpPort(), "GET", "/api/v1/info");
  EXPECT_EQ(unavailable.status, 503u);
  EXPECT_TRUE(unavailable.json().contains("error"));
  postControl(devnet_, "/devnet/fault", {{"mode", "clear"}});
  // http-garbage is set right after a clear. The API answers 200 with a body that is not JSON.
  postControl(devnet_, "/devnet/fault", {{"mode", "http-garbage"}});
  auto garbage = httpRequest(devnet_.httpPort(), "GET", "/api/v1/info");
  EXPECT_EQ(garbage.status, 200u);
  EXPECT_THROW(garbage.json(), json::parse_error);
  EXPECT_EQ(httpRequest(devnet_.httpPort(), "GET", "/devnet/status").status, 200u);  // controls stay usable

  postControl(devnet_, "/devnet/fault", {{"mode", "stall"}});
  // Spawned without waiting on it: under stall no answer comes within 1 s. After the clear, a
  // fresh call answers again.
  auto stalled = boost::asio::co_spawn(io_.io(), client_->getServerInfo(), boost::asio::use_future);
  EXPECT_EQ(stalled.wait_for(1s), std::future_status::timeout);
  postControl(devnet_, "/devnet/fault", {{"mode", "clear"}});
  EXPECT_EQ(io_.run(client_->getServerInfo()).networkId, "devnet");

  // With a 1500 ms delay the call is not done after 500 ms, and get then waits for the late
  // answer.
  postControl(devnet_, "/devnet/fault", {{"mode", "delay"}, {"delayMs", 1500}});
  auto delayed = boost::asio::co_spawn(io_.io(), client_->getServerInfo(), boost::asio::use_future);
  EXPECT_EQ(delayed.wait_for(500ms), std::future_status::timeout);
  EXPECT_EQ(delayed.get().networkId, "devnet");
  postControl(devnet_, "/devnet/fault", {{"mode", "clear"}});

  postControl(devnet_, "/devnet/fault", {{"mode", "malformed"}, {"durationMs", 60000}});
  // Under malformed, the client is expected to throw on the reply.
  EXPECT_THROW(io_.run(client_->getServerInfo()), Error);
  postControl(devnet_, "/devnet/fault", {{"mode", "clear"}});

  // The malformed reply may have closed the connection. The state is therefore read on the io
  // thread, and the client reconnects if needed.
  if (!io_.run([&]() -> boost::asio::awaitable<bool> { co_return client_->isConnected(); }())) {
    io_.run(client_->connect());
  }
  std::atomic<bool> dropped{false};
  boost::asio::post(io_.io(), [&] { client_->onDisconnect([&](const std::string&) { dropped = true; }); });
  // drop must close the connection, which is seen through onDisconnect. After reconnecting, the
  // transaction refused under reject is accepted, so reject left nothing behind.
  postControl(devnet_, "/devnet/fault", {{"mode", "drop"}, {"durationMs", 0}});
  EXPECT_TRUE(eventually([&] { return dropped.load(); }));
  io_.run(client_->connect());
  EXPECT_EQ(submitError(tx), "accepted");

  auto bad = httpRequest(devnet_.httpPort(), "POST", "/devnet/fault", R"({"mode":"explode"})");
  EXPECT_EQ(bad.status, 400u);
  EXPECT_THAT(bad.json()["error"].get<std::string>(), HasSubstr("unknown fault mode"));
}

// A held answer: the transaction is taken in at once, the answer waits for
// the release and then arrives as it was, or never (its connection closes).
TEST_F(DevnetProcessTest, HeldSubmissionAnswersAreSentOrLostOnRelease) {
  // Two separate coins, so the two spends do not conflict.
  auto coins = fundKey(2, 1'000'000'000);
  ASSERT_EQ(coins.size(), 2u);
  auto first = signedSpend({coins[0]}, {{900'000'000, sdk::payToAddressScript(keyAddress())}});
  auto second = signedSpend({coins[1]}, {{900'000'000, sdk::payToAddressScript(keyAddress())}});
  // The number of answers held right now, read from the status.
  auto held = [&] { return httpRequest(devnet_.httpPort(), "GET", "/devnet/status").json()["heldSubmissions"]; };
  // True once a coin created by tx is in the key's UTXO set, which means tx was taken in and
  // mined.
  auto spentNow = [&](const sdk::Transaction& tx) {
    for (const auto& coin : utxos(keyAddress())) {
      if (coin.outpoint.transactionId == sdk::transactionId(tx)) return true;
    }
    return false;
  };

  // Holds the next three answers. They are used by the first submission, the refused resubmission
  // and the lost one, so the count reaches 0 by the status check below.
  EXPECT_EQ(postControl(devnet_, "/devnet/hold-submissions", {{"count", 3}})["submissionsToHold"], 3);
  auto sent = boost::asio::co_spawn(io_.io(), client_->submitTransaction({first, false}), boost::asio::use_future);
  ASSERT_TRUE(eventually([&] { return held() == 1; }));
  EXPECT_TRUE(eventually([&] { return spentNow(first); }));  // mined while its answer waits
  // A zero wait only checks that the answer has not arrived yet.
  EXPECT_EQ(sent.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(postControl(devnet_, "/devnet/release-submissions", {{"send", true}})["released"], 1);
  EXPECT_EQ(sent.get().transactionId, sdk::transactionId(first));

  // A refusal is held the same way.
  auto refused = boost::asio::co_spawn(io_.io(), client_->submitTransaction({first, false}), boost::asio::use_future);
  ASSERT_TRUE(eventually([&] { return held() == 1; }));
  postControl(devnet_, "/devnet/release-submissions", {{"send", true}});
  // Resubmitting the mined first transaction is refused. The refusal is held too and arrives as an
  // error on release.
  EXPECT_THROW(refused.get(), Error);

  auto lost = boost::asio::co_spawn(io_.io(), client_->submitTransaction({second, false}), boost::asio::use_future);
  ASSERT_TRUE(eventually([&] { return held() == 1; }));
  // With send false the held answer is dropped by closing the connection. The call fails and the
  // client is disconnected, yet the transaction was still taken in and is mined later.
  EXPECT_EQ(postControl(devnet_, "/devnet/release-submissions", {{"send", false}})["released"], 1);
  EXPECT_ANY_THROW(lost.get());
  EXPECT_FALSE(io_.run([&]() -> boost::asio::awaitable<bool> { co_return client_->isConnected(); }()));
  io_.run(client_->connect());
  EXPECT_TRUE(eventually([&] { return spentNow(second); }));

  // The count is used up: the next answer comes at once.
  auto status = httpRequest(devnet_.httpPort(), "GET", "/devnet/status").json();
  EXPECT_EQ(status["submissionsToHold"], 0);
  EXPECT_EQ(postControl(devnet_, "/devnet/release-submissions", {{"send", true}})["released"], 0);
  // A hold request without a count, and a release whose send is not a boolean, must both get 400.
  EXPECT_EQ(httpRequest(devnet_.httpPort(), "POST", "/devnet/hold-submissions", "{}").status, 400u);
  EXPECT_EQ(httpRequest(devnet_.httpPort(), "POST", "/devnet/release-submissions", R"({"send":"yes"})").status, 400u);
}

// With 400 DAA per block and a coinbase maturity of 1000 DAA, a spend of fresh coinbase coins is
// refused at age 0. After three mined blocks the age is 3 × 400 = 1200 ≥ 1000, and the same
// transaction is accepted.
TEST(DevnetCoinbaseFunding, MaturesWithTheDaaPace) {
  DevnetProcess devnet({"--block-ms", "0", "--daa-per-block", "400"});
  IoThread io;
  sdk::RpcClient client(io.io().get_executor(), {devnet.rpcUrl(), sdk::Encoding::Borsh, "devnet"});
  io.run(client.connect());
  postControl(devnet, "/devnet/fund", {{"address", keyAddress()}, {"amountTavi", 100'000'000}, {"count", 2000}, {"coinbase", true}});
  auto coins = io.run(client.getUtxosByAddresses({keyAddress()})).entries;
  ASSERT_EQ(coins.size(), 2000u);
  EXPECT_TRUE(coins[0].isCoinbase);
  // Spends 80 of the 2000 coins: 8,000,000,000 tavi in and 30,000,000 left as the fee.
  coins.resize(80);
  sdk::Transaction tx;
  for (const auto& coin : coins) tx.inputs.push_back({coin.outpoint, {}, 0, 1, coin});
  tx.outputs.push_back({sdk::Tavi{80} * 100'000'000 - 30'000'000, sdk::payToAddressScript(keyAddress())});
  std::vector<sdk::PrivateKey> keys{kKey};
  tx = sdk::signTransaction(tx, keys, true);
  try {
    io.run(client.submitTransaction({tx, false}));
    ADD_FAILURE() << "an immature coinbase coin was accepted";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("coinbase input is not mature (age 0 of 1000 DAA)"));
  }
  postControl(devnet, "/devnet/mine", {{"blocks", 3}});  // 1,200 DAA later
  EXPECT_EQ(io.run(client.submitTransaction({tx, false})).transactionId, sdk::transactionId(tx));
  boost::asio::post(io.io(), [&] { client.disconnect(); });
}

// The first devnet funds 1500 coins of 7 tavi, mines and stops with status 0. A second devnet on
// the same data dir must then report the same sink and balance, 7 × 1500 = 10,500. The dir name
// carries the process id.
TEST(DevnetRestart, DataDirKeepsTheChainAcrossRestarts) {
  std::string dir = ::testing::TempDir() + "devnet-restart-" + std::to_string(::getpid());
  std::string sink;
  uint64_t balance = 0;
  {
    DevnetProcess devnet({"--block-ms", "0", "--data-dir", dir});
    postControl(devnet, "/devnet/fund", {{"address", keyAddress()}, {"amountTavi", 7}, {"count", 1500}});
    postControl(devnet, "/devnet/mine", {{"blocks", 5}});
    auto status = httpRequest(devnet.httpPort(), "GET", "/devnet/status").json();
    sink = status["sink"];
    balance = httpRequest(devnet.httpPort(), "GET", "/api/v1/addresses/" + keyAddress() + "/balance").json()["balance_tavi"];
    // Stopped inside the scope, so the first child has exited before the second opens the dir. The
    // destructor then does nothing, since pid_ is -1.
    EXPECT_EQ(devnet.stop(), 0);
  }
  DevnetProcess again({"--block-ms", "0", "--data-dir", dir});
  auto status = httpRequest(again.httpPort(), "GET", "/devnet/status").json();
  EXPECT_EQ(status["sink"], sink);
  EXPECT_EQ(httpRequest(again.httpPort(), "GET", "/api/v1/addresses/" + keyAddress() + "/balance").json()["balance_tavi"],
            balance);
  EXPECT_EQ(balance, 7u * 1500);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tavro::devnet
