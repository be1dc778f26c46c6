// Hostile and odd input through every unit: messages from the page,
// explorer answers and stored records. Nothing may crash or throw beyond
// the units' own refusals.
#include <gtest/gtest.h>

#include <map>

#include "chat/chat_explorer.h"
#include "chat/chat_prompt.h"
#include "chat/chat_store.h"
#include "chat/knowledge.h"
#include "chat/network_facts.h"
#include "chat/reply_language.h"
#include "chat/search_query.h"
#include "chat/text_units.h"
#include "chat/web_search.h"
#include "chat/web_search_decision.h"
#include "chat_test_support.h"
#include "sdk/error.h"

namespace tavro::chat {
namespace {

using nlohmann::json;
using testing::runAwaitable;

// Stub that never asks for facts or web results, so prompt building depends only on the message
// and history.
class NoMaterials : public PromptMaterials {
 public:
  bool wantsFacts(std::string_view, const Exchange*) override { return false; }
  boost::asio::awaitable<std::string> factsBlock(std::string, size_t) override { co_return std::string(); }
  bool wantsWebSearch() override { return false; }
  boost::asio::awaitable<WebBlock> webBlock(size_t) override { co_return WebBlock{}; }
};

// Each pair is a trace label and a message; 2,000 four-byte emoji make an 8,000-byte message.
std::vector<std::pair<std::string, std::string>> badMessages() {
  std::string emoji;
  for (int i = 0; i < 2'000; ++i) emoji += "🚀";
  return {
      {"empty", ""},
      {"only a search command", "search:"},
      {"100 KB", std::string(100'000, 'a')},
      {"invalid UTF-8", "price \xff\xfe today \xc3"},
      {"lone continuation bytes", "\x80\x80\x80 tavro \xbf"},
      {"2,000 emoji", emoji},
      {"right-to-left", "ما هو سعر TVO اليوم؟ ‏מה המחיר"},
      {"mixed scripts", "Tavro 价格 сегодня ราคา मौसम 今日 news"},
  };
}

TEST(BadInput, MessagesPassEveryUnitWithoutHarm) {
  NoMaterials materials;
  const std::vector<Exchange> history{{"What is the supply?", "About a billion coins."}};
  for (const auto& [name, message] : badMessages()) {
    SCOPED_TRACE(name);
    detectLanguage(message);
    replyLanguageLine(message);
    needsWebSearch(message);
    mentionsTavro(message);
    decideWebSearch(message, WebMode::Auto, false, nullptr);
    const std::string query = buildSearchQuery(message, std::string("previous \xff question"));
    // Whatever the input, the search query must fit the UTF-16 unit limit, including a previous
    // question holding an invalid byte.
    EXPECT_LE(utf16Length(query), kQueryMaxUnits);
    needsFacts(message, &history.front());
    findExcerpts(message, 2'600);
    const FittedHistory fitted = fitHistory(history, message, 90'624, false);
    // History fitting may drop history, but it must keep the whole message at the end of the
    // prompt.
    EXPECT_TRUE(fitted.prompt.ends_with(message));

    ChatPromptRequest request;
    request.message = message;
    request.exchanges = history;
    request.tier = 0;
    request.envelopeLimit = 65'337;
    request.now = std::chrono::system_clock::now();
    const ChatPrompt prompt = runAwaitable(buildChatPrompt(request, materials));
    // The sealed prompt must respect the envelope limit even for the 100 KB message.
    EXPECT_LE(prompt.sealed.size(), request.envelopeLimit);
  }
}

TEST(BadInput, ExplorerAnswersThatAreNotWhatTheyShouldBe) {
  engine::HttpResponse answer;
  // Fake HTTP getter that returns whatever answer holds, so each loop pass changes the reply by
  // reassigning it.
  engine::HttpGet get = [&](std::string, std::chrono::milliseconds) -> boost::asio::awaitable<engine::HttpResponse> {
    co_return answer;
  };
  HttpChatExplorer explorer(get, "http://explorer");
  // Each failure must throw Error with exactly this text: a server error, an HTML page, and 10 MiB
  // of '{' that never parses.
  const std::pair<engine::HttpResponse, std::string> failures[] = {
      {{500, R"({"error":"boom"})"}, "explorer 500 on /api/v1/info"},
      {{200, "<html><body>maintenance</body></html>"}, "explorer sent no JSON on /api/v1/info"},
      {{200, std::string(10 * 1024 * 1024, '{')}, "explorer sent no JSON on /api/v1/info"},
  };
  for (const auto& [response, message] : failures) {
    answer = response;
    try {
      runAwaitable(explorer.info());
      ADD_FAILURE() << message;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), message);
    }
  }

  // Wrong types and missing members read as zeros or as their text.
  LiveFacts facts;
  facts.info = json{{"network", 5}, {"last_daa_score", json::array()}, {"hashrate_hps", "fast"},
                    {"total_supply_tvo", json::object()}, {"mined_pct", nullptr}};
  facts.market = json::array({1, 2, 3});
  json cohort = json::array();
  // Tier i % 7 with key i % 1000: since 7 and 1000 share no factor, each tier's roughly 14,285
  // entries cover all 1,000 keys, so each tier counts 1000.
  for (int i = 0; i < 100'000; ++i) cohort.push_back({{"tier", i % 7}, {"escrow_pubkey", std::to_string(i % 1'000)}});
  cohort.push_back({{"tier", 1.5}, {"escrow_pubkey", "x"}});
  // A fractional tier and a numeric key must be skipped without changing any count.
  cohort.push_back({{"tier", 2}, {"escrow_pubkey", 7}});
  facts.providers = json{{"cohort", cohort}, {"window", "not a list"}};
  const std::vector<std::string> lines = liveLines(facts);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "Network 5: DAA score 0, hashrate 0 H/s, block reward 0 coins, 0 blocks, 0 transactions.");
  EXPECT_EQ(lines[4], "Market: no live price available right now; do not quote one.");
  // Expects the distinct-key count of 1000 computed above for tiers 0 and 1.
  EXPECT_NE(lines[5].find("Qwen3.5-9B (tier 0, 8 GB): 1000; GLM-4-9B (tier 1, 12 GB): 1000;"), std::string::npos) << lines[5];
  EXPECT_FALSE(buildFactsBlock("what?", facts, 3'500).empty());
  // A non-object source yields no keys instead of throwing.
  EXPECT_TRUE(tierEscrowKeys(json("text"), "cohort", 0).empty());
}

TEST(BadInput, RelayAnswersOfTheWrongShape) {
  const auto now = std::chrono::system_clock::now();
  // "results" is an object and "fetchedAt" a number: the results are dropped, and fetchedAt still
  // comes back as a 24-character string.
  const WebSearchResult odd = parseRelayAnswer(
      200, R"({"results":{"title":"not a list"},"fetchedAt":12})", "q", now);
  EXPECT_TRUE(odd.results.empty());
  EXPECT_EQ(odd.fetchedAt.size(), 24u);
  const WebSearchResult garbage = parseRelayAnswer(
      200, R"({"results":[null,{"title":1,"url":["u"],"snippet":{}}],"fetchedAt":"yesterday"})", "q", now);
  ASSERT_EQ(garbage.results.size(), 1u);
  const WebBlock block = buildWebBlock(garbage, 2'600);
  // A text fetchedAt such as "yesterday" is carried into the block as given.
  EXPECT_NE(block.text.find("today is (yesterday). Fetched at yesterday for"), std::string::npos);
}

TEST(BadInput, FiftyMegabytesOfConversationsRoundTrip) {
  class Records : public ChatRecordStore {
   public:
    std::optional<std::string> get(std::string_view) override { return record; }
    void set(std::string_view, std::string_view value) override { record = value; }
    std::string record;
  } store;
  ChatConversation conversation{"0123456789abcdef", "Big", 1, 2, {}};
  // 50 answers of 1 MiB each give 52,428,800 bytes of answer text, which the saved record must
  // exceed.
  for (int i = 0; i < 50; ++i) {
    ChatMessage message;
    message.id = std::to_string(i);
    message.status = kStatusAnswered;
    message.answer = std::string(1024 * 1024, static_cast<char>('a' + i % 26));
    conversation.messages.push_back(std::move(message));
  }
  const ChatList list{conversation};
  const std::string key(64, '7');
  saveChats(store, "tavro:qbig", key, list);
  EXPECT_GT(store.record.size(), 50u * 1024 * 1024);
  // Loading with the same store key and 64-character key must give back an identical list.
  EXPECT_EQ(loadChats(store, "tavro:qbig", key), list);
}

}  // namespace
}  // namespace tavro::chat
