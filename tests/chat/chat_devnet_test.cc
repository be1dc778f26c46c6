// The chat's readers against a running tavro-devnet: the explorer client,
// the live facts and the search relay read the answers the devnet serves.
#include <gtest/gtest.h>

#include "chat/chat_explorer.h"
#include "chat/network_facts.h"
#include "chat/web_search.h"
#include "devnet/devnet_process.h"
#include "sdk/error.h"

namespace tavro::chat {
namespace {

using devnet::testing::DevnetProcess;
using devnet::testing::httpRequest;
using devnet::testing::IoThread;

class ChatDevnetTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so devnet_ is running and its port is known before
  // origin_ is built from it, and explorer_ reads origin_ after that; gtest builds a fresh
  // fixture, and so a fresh devnet, for each test.
  ChatDevnetTest()
      : devnet_({"--block-ms", "200", "--daa-per-block", "10"}),
        origin_("http://127.0.0.1:" + std::to_string(devnet_.httpPort())),
        explorer_(engine::httpGet, origin_) {}

  DevnetProcess devnet_;
  IoThread io_;
  std::string origin_;
  HttpChatExplorer explorer_;
};

TEST_F(ChatDevnetTest, LiveFactsReadTheDevnetsFiguresAndLookups) {
  // Mining 20 blocks first gives the status a sink block that the message can name, so one of the
  // two lookups finds a block.
  httpRequest(devnet_.httpPort(), "POST", "/devnet/mine", R"({"blocks":20})");
  const std::string sink = httpRequest(devnet_.httpPort(), "GET", "/devnet/status").json()["sink"];
  const nlohmann::json providers = io_.run(explorer_.aiProviders());
  // The message names two 64-character hashes: the sink, which the explorer knows as a block, and
  // one it finds neither as a transaction nor as a block; the test expects one lookup for each.
  const std::string message = "What is block " + sink + " and " + std::string(64, '0') + "?";
  const LiveFacts facts = io_.run(gatherLiveFacts(explorer_, message, providers, std::nullopt));
  ASSERT_TRUE(facts.info);
  ASSERT_TRUE(facts.market);
  EXPECT_EQ(facts.lookups.size(), 2u);
  const std::vector<std::string> lines = liveLines(facts);
  std::string all;
  // Joining the lines lets each find() check one phrase anywhere in the output, and `<< all`
  // prints the whole text when a check fails.
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_NE(all.find("These live numbers describe the public testnet (devnet)"), std::string::npos) << all;
  EXPECT_NE(all.find("Network devnet: DAA score "), std::string::npos) << all;
  EXPECT_NE(all.find(", block reward 5 coins, "), std::string::npos) << all;
  EXPECT_NE(all.find("Market: one mainnet Tavro coin trades at about 0.01"), std::string::npos) << all;
  EXPECT_NE(all.find("Explorer: Block " + sink + ": timestamp "), std::string::npos) << all;
  EXPECT_NE(all.find("Explorer: Hash " + std::string(64, '0') + ": not found by the explorer as a transaction or a block"),
            std::string::npos) << all;
  size_t miners = 0;
  // Summing the per-tier counts checks that the provider list the devnet served has at least one
  // miner in some tier.
  for (size_t count : minerCountsByTier(providers)) miners += count;
  EXPECT_GT(miners, 0u);
  EXPECT_NE(all.find("Miners serving inference right now, by model: Qwen3.5-9B (tier 0, 8 GB): "), std::string::npos);
}

TEST_F(ChatDevnetTest, ExplorerFailuresCarryTheirStatusAndPath) {
  try {
    io_.run(explorer_.transaction(std::string(64, '0')));
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    // The failure text carries the HTTP status and the request path, here the transactions path
    // ending in the looked-up hash.
    EXPECT_EQ(std::string(e.what()), "explorer 404 on /api/v1/transactions/" + std::string(64, '0'));
  }
  // The link is built from the origin alone, with no request to the devnet.
  EXPECT_EQ(explorer_.transactionLink("ab"), origin_ + "/tx/ab");
}

TEST_F(ChatDevnetTest, TheSearchRelayAnswersInTheShapeTheChatReads) {
  // The query the chat reads back drops the "search: " prefix of the text passed in.
  const WebSearchResult result = io_.run(searchWeb(engine::httpGet, origin_, "search: Wetter Berlin heute", std::nullopt));
  EXPECT_EQ(result.query, "Wetter Berlin heute");
  ASSERT_FALSE(result.results.empty());
  EXPECT_EQ(result.results[0].url, "https://example.org/de/wetter/berlin");
  EXPECT_EQ(result.fetchedAt.size(), 24u);
  const WebBlock block = buildWebBlock(result, 2'600);
  EXPECT_NE(block.text.find("[1] Wetter Berlin heute"), std::string::npos);

  // The fault makes the devnet answer with 503 for 60,000 ms, longer than the rest of this test;
  // the search then fails with a plain message that carries no status or path, unlike the
  // explorer's failures.
  httpRequest(devnet_.httpPort(), "POST", "/devnet/fault", R"({"mode":"http503","durationMs":60000})");
  try {
    io_.run(searchWeb(engine::httpGet, origin_, "weather", std::nullopt));
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "service unavailable");
  }
}

}  // namespace
}  // namespace tavro::chat
