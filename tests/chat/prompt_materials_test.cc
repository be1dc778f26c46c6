// A whole prompt with its materials: the facts block for a network question,
// web results for a searched one, and a failed search that still sends.
#include <gtest/gtest.h>

#include "chat/prompt_materials.h"
#include "chat/text_units.h"
#include "chat_test_support.h"
#include "sdk/error.h"

namespace tavro::chat {
namespace {

using nlohmann::json;
using testing::runAwaitable;

// An explorer that is down: every read fails.
class DownExplorer : public ChatExplorer {
 public:
  // fail() is a coroutine, so ++reads and the throw run when the returned awaitable is awaited,
  // not when the override is called.
  boost::asio::awaitable<json> info() override { return fail(); }
  boost::asio::awaitable<json> market() override { return fail(); }
  boost::asio::awaitable<json> balance(std::string) override { return fail(); }
  boost::asio::awaitable<json> inferencesServed(std::string) override { return fail(); }
  boost::asio::awaitable<json> transaction(std::string) override { return fail(); }
  boost::asio::awaitable<json> block(std::string) override { return fail(); }
  boost::asio::awaitable<json> aiProviders() override { return fail(); }
  boost::asio::awaitable<json> inferenceResult(std::string) override { return fail(); }
  int reads = 0;

 private:
  boost::asio::awaitable<json> fail() {
    ++reads;
    throw Error("explorer 500 on /api/v1/info");
    // This co_return makes fail() a coroutine. Without it, fail() would be a plain function that
    // throws at the call itself.
    co_return json();
  }
};

// Every GET records its URL and returns the same answer, which stays a default HttpResponse unless
// set. The getter captures this, so the Relay must outlive it; Send owns both.
struct Relay {
  engine::HttpResponse answer;
  std::vector<std::string> asked;
  engine::HttpGet get() {
    return [this](std::string url, std::chrono::milliseconds) -> boost::asio::awaitable<engine::HttpResponse> {
      asked.push_back(url);
      co_return answer;
    };
  }
};

// Send wires the fakes into the materials. It records each searching toggle and each
// search-failure line so the tests can check what the send reported.
struct Send {
  DownExplorer explorer;
  Relay relay;
  std::vector<bool> searching;
  std::vector<std::string> errors;

  ChatPrompt run(std::string typed, WebMode mode = WebMode::Auto) {
    ChatPromptMaterialsSetup setup;
    setup.explorer = &explorer;
    setup.get = relay.get();
    setup.relayOrigin = "http://relay";
    setup.typedText = typed;
    setup.webMode = mode;
    setup.searching = [this](bool on) { searching.push_back(on); };
    setup.searchFailed = [this](const std::string& line) { errors.push_back(line); };
    ChatPromptMaterials materials(std::move(setup));
    ChatPromptRequest request;
    // The request message is the typed text with the search command stripped and trimmed, as on
    // the real send path. The setup still gets the text as typed.
    request.message = std::string(trimText(stripSearchCommand(typed)));
    request.tier = 3;
    request.envelopeLimit = 65'000;
    request.now = std::chrono::system_clock::now();
    return runAwaitable(buildChatPrompt(request, materials));
  }
};

TEST(ChatPromptMaterials, ANetworkQuestionGetsFactsEvenWithTheExplorerDown) {
  Send send;
  const ChatPrompt prompt = send.run("What is the supply of TVO?");
  // reads above zero shows that lookups were tried. A facts block is still built, with the
  // no-price market line, and it appears inside the prompt text.
  EXPECT_GT(send.explorer.reads, 0);
  EXPECT_FALSE(prompt.factsBlock.empty());
  EXPECT_NE(prompt.text.find(prompt.factsBlock), std::string::npos);
  EXPECT_NE(prompt.factsBlock.find("- Market: no live price available right now; do not quote one.\n"), std::string::npos);
  EXPECT_TRUE(send.relay.asked.empty());  // network questions get no search in auto mode
}

TEST(ChatPromptMaterials, ASearchedMessageCarriesNumberedResults) {
  Send send;
  send.relay.answer = {200, R"({"results":[{"title":"EUR/USD","url":"https://fx","snippet":"1.08"}],
                                "fetchedAt":"2026-01-14T13:45:30.123Z"})"};
  const ChatPrompt prompt = send.run("search: euro dollar rate");
  ASSERT_EQ(send.relay.asked.size(), 1u);
  // The search command is removed from the query, and spaces are encoded as %20.
  EXPECT_EQ(send.relay.asked[0], "http://relay/web/search?q=euro%20dollar%20rate");
  // The searching callback switches on before the request and off after it.
  EXPECT_EQ(send.searching, (std::vector<bool>{true, false}));
  EXPECT_TRUE(send.errors.empty());
  EXPECT_EQ(prompt.sources, (std::vector<ChatSource>{{"EUR/USD", "https://fx"}}));
  // Results are numbered, with the title, URL and snippet each on its own line.
  EXPECT_NE(prompt.text.find("[1] EUR/USD\nhttps://fx\n1.08\n\n\n"), std::string::npos);
  EXPECT_TRUE(prompt.text.find("No web search was made") == std::string::npos);
  EXPECT_TRUE(prompt.text.find("search:") == std::string::npos);
}

TEST(ChatPromptMaterials, AFailedSearchIsReportedAndTheSendGoesOn) {
  Send send;
  send.relay.answer = {503, R"({"error":"busy"})"};
  // This question makes a search in auto mode even without a command. The 503's error text becomes
  // the reported line, and the prompt gets the no-search sentence.
  const ChatPrompt prompt = send.run("what's the weather in Lyon today?");
  EXPECT_EQ(send.errors, std::vector<std::string>{"Web search skipped: busy"});
  EXPECT_EQ(send.searching, (std::vector<bool>{true, false}));
  EXPECT_TRUE(prompt.sources.empty());
  EXPECT_NE(prompt.text.find("No web search was made for this message"), std::string::npos);

  Send off;
  // With web mode off, even an explicit search command makes no request.
  off.run("search: weather Lyon", WebMode::Off);
  EXPECT_TRUE(off.relay.asked.empty());
}

}  // namespace
}  // namespace tavro::chat
