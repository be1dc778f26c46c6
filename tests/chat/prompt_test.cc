// Prompt assembly: tier sizes, fitting the history, and building the whole
// prompt within the envelope (plain, compressed, shrunk, refused).
#include <gtest/gtest.h>

#include <random>

#include "chat/chat_prompt.h"
#include "chat/chat_tiers.h"
#include "chat/history_fit.h"
#include "chat_test_support.h"
#include "inference/prompt_compression.h"
#include "sdk/error.h"

namespace tavro::chat {
namespace {

using testing::runAwaitable;
using namespace std::chrono;

// From the budgets below, header plus footer come to 73 bytes.
const std::string kHeader(kHistoryHeader);
const std::string kFooter(kHistoryFooter);

// Letters that deflate poorly, so sizes stay near their plain length.
std::string noise(size_t bytes, unsigned seed) {
  // A seeded mt19937 makes the noise the same for each seed, so the compression sizes in the tests
  // repeat from run to run.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> letter(0, 61);
  const char* alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out(bytes, ' ');
  for (char& c : out) c = alphabet[letter(rng)];
  return out;
}

TEST(ChatTiers, BudgetsCapsCostsAndNames) {
  // The budget is the same for every tier.
  for (size_t tier = 0; tier < kChatTierCount; ++tier) EXPECT_EQ(promptByteBudget(tier), 90'624u);
  EXPECT_EQ(answerTokenCap(3, 0), 2'048u);
  EXPECT_EQ(answerTokenCap(3, 90'624), 2'048u);  // any prompt within the budget
  // The cap stays 2,048 up to 91,000 bytes. At 92,000 the prompt counts as 92,000 / 3 rounded up,
  // 30,667 tokens. A huge prompt drops to the floor of 256.
  EXPECT_EQ(answerTokenCap(3, 91'000), 2'048u);
  EXPECT_EQ(answerTokenCap(3, 92'000), 1'973u);  // 32,768 − 30,667 − 128
  EXPECT_EQ(answerTokenCap(3, 300'000), 256u);
  EXPECT_EQ(chatMessageCost(0), 80'000'000u);
  EXPECT_EQ(chatMessageCost(4), 280'000'000u);
  EXPECT_EQ(modelDisplayName("kimi-linear-48b"), "Kimi-Linear-48B");
  EXPECT_EQ(modelDisplayName("split9b-bench"), "Qwen3.5-9B bench (2 shards)");
  // An unknown model id is returned unchanged.
  EXPECT_EQ(modelDisplayName("no-such-model"), "no-such-model");
}

TEST(FitHistory, NewConversationIsTheMessageAlone) {
  // With no history there is no header or footer.
  const FittedHistory fitted = fitHistory({}, "Hello?", 90'624, false);
  EXPECT_EQ(fitted.prompt, "Hello?");
  EXPECT_EQ(fitted.exchangesUsed, 0u);
}

TEST(FitHistory, TakesWholeExchangesThenCutsOneAndDropsOlderOnes) {
  const std::vector<Exchange> exchanges{
      {"Q0", std::string(300, 'z')}, {"Q1", std::string(300, 'a')}, {"Q2", std::string(300, 'b')}};
  // Framing an exchange whose question is "Q2" takes 22 bytes ("User: Q2\nAssistant: " plus
  // "\n\n"), so Q2 whole is 322 bytes. The marker " […]" takes 6 bytes.
  const std::string newest = "User: Q2\nAssistant: " + std::string(300, 'b') + "\n\n";
  // Room 550 after the header, footer and message: Q2 whole (322 bytes),
  // then Q1's answer cut to 550 − 322 − 22 − 6 = 200 bytes.
  const int64_t budget = 550 + 22 + 51 + 1;
  FittedHistory fitted = fitHistory(exchanges, "M", budget, false);
  EXPECT_EQ(fitted.prompt,
            kHeader + "User: Q1\nAssistant: " + std::string(200, 'a') + " […]\n\n" + newest + kFooter + "M");
  EXPECT_EQ(fitted.exchangesUsed, 2u);
  EXPECT_LE(fitted.prompt.size(), static_cast<size_t>(budget));

  // Exactly 160 bytes of answer still make a cut exchange; 159 do not.
  EXPECT_EQ(fitHistory(exchanges, "M", budget - 40, false).exchangesUsed, 2u);
  fitted = fitHistory(exchanges, "M", budget - 41, false);
  EXPECT_EQ(fitted.prompt, kHeader + newest + kFooter + "M");
  EXPECT_EQ(fitted.exchangesUsed, 1u);

  // A message larger than the budget leaves no room at all.
  EXPECT_EQ(fitHistory(exchanges, std::string(700, 'm'), 600, false).exchangesUsed, 0u);
}

TEST(FitHistory, AContinuationKeepsTheEndOfTheNewestAnswer) {
  const std::vector<Exchange> exchanges{{"Q1", std::string(100, 'x') + std::string(200, 'y')}};
  // The answer's tail of 200 'y' is kept behind a "[…] " marker. The head would be 100 'x' then
  // 100 'y'.
  const int64_t budget = (200 + 22 + 6) + 22 + 51 + 1;  // cut of 200 bytes
  const FittedHistory fitted = fitHistory(exchanges, "M", budget, true);
  EXPECT_EQ(fitted.prompt, kHeader + "User: Q1\nAssistant: […] " + std::string(200, 'y') + "\n\n" + kFooter + "M");
  // Not a continuation: the head is kept instead.
  EXPECT_EQ(fitHistory(exchanges, "M", budget, false).prompt,
            kHeader + "User: Q1\nAssistant: " + std::string(100, 'x') + std::string(100, 'y') + " […]\n\n" + kFooter +
                "M");
}

TEST(FitHistory, CutsNeverSplitACharacter) {
  std::string emoji;
  // Each emoji is four bytes, 400 bytes in all.
  for (int i = 0; i < 100; ++i) emoji += "😀";
  const std::vector<Exchange> exchanges{{"Q", emoji}};
  // The one-letter question frames to 21 bytes. The kept answer rounds down to whole emoji: 170
  // and 171 keep 168 bytes, 172 and 173 keep 172.
  for (int64_t cut : {170, 171, 172, 173}) {
    const int64_t budget = cut + 21 + 6 + 22 + 51 + 1;
    for (bool continuation : {false, true}) {
      const std::string prompt = fitHistory(exchanges, "M", budget, continuation).prompt;
      // Adding 11 skips "Assistant: ".
      const size_t start = prompt.find("Assistant: ") + 11;
      const size_t end = prompt.find("\n\n", start);
      std::string answer = prompt.substr(start, end - start);
      answer = continuation ? answer.substr(std::string("[…] ").size())
                            : answer.substr(0, answer.size() - std::string(" […]").size());
      EXPECT_EQ(answer.size(), static_cast<size_t>(cut / 4 * 4)) << cut << continuation;
    }
  }
}

TEST(ExchangesOf, TakesOnlyAnsweredMessagesWithAnAnswer) {
  ChatConversation conversation;
  auto message = [](std::string status, std::optional<std::string> answer) {
    ChatMessage m;
    m.question = "q-" + status;
    m.status = status;
    m.answer = answer;
    return m;
  };
  conversation.messages = {message(kStatusAnswered, "yes"), message(kStatusPending, std::nullopt),
                           message(kStatusFailed, std::nullopt), message(kStatusAnswered, "")};
  const auto exchanges = exchangesOf(conversation);
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].answer, "yes");
}

// Whether facts and web results are wanted depends only on whether the optionals are set. The fake
// records whether it was asked, whether a previous exchange was passed, and the budgets it was
// handed. factsBlock and webBlock dereference their optional, so they rely on being called only
// after a yes.
class FakeMaterials : public PromptMaterials {
 public:
  bool wantsFacts(std::string_view, const Exchange* previous) override {
    factsAsked = true;
    sawPrevious = previous != nullptr;
    return facts.has_value();
  }
  boost::asio::awaitable<std::string> factsBlock(std::string, size_t budget) override {
    factsBudget = budget;
    co_return *facts;
  }
  bool wantsWebSearch() override { return web.has_value(); }
  boost::asio::awaitable<WebBlock> webBlock(size_t budget) override {
    webBudget = budget;
    co_return *web;
  }
  std::optional<std::string> facts;
  std::optional<WebBlock> web;
  bool factsAsked = false;
  bool sawPrevious = false;
  size_t factsBudget = 0;
  size_t webBudget = 0;
};

ChatPromptRequest request(std::string message, size_t limit = 65'000) {
  ChatPromptRequest r;
  r.message = std::move(message);
  r.tier = 3;
  r.envelopeLimit = limit;
  // The fixed time makes the date line in the expected text the same on every run.
  r.now = sys_days{2026y / 1 / 14} + 13h + 45min + 30s;
  return r;
}

TEST(BuildChatPrompt, PlainWhenItFitsWithEverySectionInOrder) {
  FakeMaterials materials;
  materials.facts = "TAVRO FACTS\n\n";
  materials.web = WebBlock{"WEB SEARCH RESULTS\n\n[1] T\nu\ns\n\n\n", {{"T", "u"}}};
  ChatPromptRequest r = request("Wie viel kostet das heute?");
  r.exchanges = {{"Q", "A"}};
  const ChatPrompt prompt = runAwaitable(buildChatPrompt(r, materials));
  EXPECT_FALSE(prompt.compressed);
  // An uncompressed prompt seals as exactly its text bytes.
  EXPECT_EQ(prompt.sealed, sdk::Bytes(prompt.text.begin(), prompt.text.end()));
  // Sections come in this order: date line, facts, web results, reply instruction, history,
  // message. A reply-language line in the message's language follows the message.
  EXPECT_EQ(prompt.text,
            "Current date and time: Wed, 14 Jan 2026 13:45 UTC (2026-01-14). Mention it only when the question is "
            "about the date, the day or the time.\n\n"
            "TAVRO FACTS\n\n"
            "WEB SEARCH RESULTS\n\n[1] T\nu\ns\n\n\n"
            "Reply in the language of the user's message below, whatever the language of the material above. Do not "
            "introduce yourself and do not describe the Tavro network unless the user asks about it. \n\n" +
                kHeader + "User: Q\nAssistant: A\n\n" + kFooter + "Wie viel kostet das heute?\n\nAntworte auf Deutsch.");
  EXPECT_EQ(prompt.exchangesUsed, 1u);
  EXPECT_EQ(prompt.answerTokenCap, 2'048u);
  EXPECT_EQ(prompt.factsBlock, "TAVRO FACTS\n\n");
  EXPECT_EQ(prompt.sources, (std::vector<ChatSource>{{"T", "u"}}));
  // The single exchange was passed as the previous one.
  EXPECT_TRUE(materials.sawPrevious);
  // Facts get 3,500 bytes and web results 2,600.
  EXPECT_EQ(materials.factsBudget, 3'500u);
  EXPECT_EQ(materials.webBudget, 2'600u);
}

TEST(BuildChatPrompt, WithoutWebResultsSaysNoSearchWasMade) {
  FakeMaterials materials;
  // An empty WebBlock counts as no results, so the no-search sentence is added and sources stay
  // empty.
  materials.web = WebBlock{};  // the search failed or found nothing
  const ChatPrompt prompt = runAwaitable(buildChatPrompt(request("2026"), materials));
  EXPECT_NE(prompt.text.find("unless the user asks about it. No web search was made for this message: never claim "
                             "you searched the web, cite online sources or give live figures you do not have.\n\n2026"),
            std::string::npos);
  EXPECT_TRUE(prompt.text.ends_with("\n\n2026"));  // digits only: no language line
  EXPECT_TRUE(prompt.sources.empty());
}

TEST(BuildChatPrompt, AContinuationFetchesNothingAndAsksForEnglish) {
  FakeMaterials materials;
  materials.facts = "unused";
  materials.web = WebBlock{"unused", {}};
  ChatPromptRequest r = request("Continue exactly where you stopped.");
  r.continuation = true;
  r.exchanges = {{"Q", std::string(100, 'x')}};
  const ChatPrompt prompt = runAwaitable(buildChatPrompt(r, materials));
  // A continuation never asks for facts, and neither placeholder text reaches the prompt.
  EXPECT_FALSE(materials.factsAsked);
  EXPECT_EQ(prompt.text.find("unused"), std::string::npos);
  EXPECT_TRUE(prompt.text.ends_with("Continue exactly where you stopped.\n\nReply in English."));
}

TEST(BuildChatPrompt, SmallBudgetsSkipTheWebSearch) {
  FakeMaterials materials;
  materials.web = WebBlock{"WEB", {}};
  materials.facts = std::string(3'500, 'f');
  // 90,624 − 3,500 − 86,000 − 256 = 868: the search still runs.
  runAwaitable(buildChatPrompt(request(std::string(86'000, 'm'), 90'000), materials));
  EXPECT_EQ(materials.webBudget, 868u);
  materials.webBudget = 0;
  // 90,624 − 3,500 − 86,200 − 256 = 668 < 700: no search.
  runAwaitable(buildChatPrompt(request(std::string(86'200, 'm'), 90'000), materials));
  // webBudget still at 0 shows that webBlock was never called.
  EXPECT_EQ(materials.webBudget, 0u);
}

TEST(BuildChatPrompt, CompressedWhenThePlainTextDoesNotFit) {
  FakeMaterials materials;
  ChatPromptRequest r = request("Tell me more about it.", 6'000);
  // The 20,000 repeated bytes compress far below 6,000, so all of the history is kept.
  r.exchanges = {{"Q", std::string(20'000, 'a')}};
  const ChatPrompt prompt = runAwaitable(buildChatPrompt(r, materials));
  EXPECT_TRUE(prompt.compressed);
  EXPECT_LE(prompt.sealed.size(), 6'000u);
  EXPECT_EQ(prompt.sealed, inference::compressPrompt(prompt.text));
  EXPECT_EQ(prompt.exchangesUsed, 1u);
  EXPECT_GT(prompt.text.size(), 20'000u);
  // The token cap is computed from the plain text, not from the sealed bytes.
  EXPECT_EQ(prompt.answerTokenCap, 2'048u);  // from the plain text
}

TEST(BuildChatPrompt, ShrinksTheHistoryUntilTheCompressedFormFits) {
  FakeMaterials materials;
  ChatPromptRequest r = request("And then?", 8'000);
  // Twenty noise answers of 2,000 bytes cannot fit 8,000 bytes even compressed. The oldest
  // exchanges are dropped until the compressed form fits.
  for (unsigned i = 0; i < 20; ++i) r.exchanges.push_back({"Q" + std::to_string(i), noise(2'000, i)});
  const ChatPrompt prompt = runAwaitable(buildChatPrompt(r, materials));
  EXPECT_TRUE(prompt.compressed);
  EXPECT_LE(prompt.sealed.size(), 8'000u);
  EXPECT_GT(prompt.exchangesUsed, 0u);
  EXPECT_LT(prompt.exchangesUsed, 20u);
  EXPECT_NE(prompt.text.find("User: Q19\n"), std::string::npos);  // the newest stay
  EXPECT_EQ(prompt.text.find("User: Q0\n"), std::string::npos);
}

TEST(BuildChatPrompt, RefusesWhatCannotFitEvenCompressed) {
  FakeMaterials materials;
  try {
    // Even alone, the 9,000-byte noise message compresses to more than 5,000 bytes, so the error
    // names its size.
    runAwaitable(buildChatPrompt(request(noise(9'000, 1), 5'000), materials));
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "This message is too long: 9000 bytes, too large even compressed. Nothing has been sent.");
  }
  // The message alone fits compressed, but not with the other sections.
  const std::string message = noise(5'000, 2);
  // Only 10 bytes are left beyond the compressed message. The date line and reply instructions
  // push the whole past that limit, which gives the context error.
  const size_t limit = inference::compressPrompt(message).size() + 10;
  ChatPromptRequest r = request(message, limit);
  try {
    runAwaitable(buildChatPrompt(r, materials));
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "This message and its context are too large even compressed. Nothing has been sent.");
  }
}

}  // namespace
}  // namespace tavro::chat
