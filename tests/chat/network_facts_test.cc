// Network facts: when a message needs them, the explorer lookups, the live
// lines with their number forms, the excerpts and the block's budget.
#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <map>
#include <set>

#include "chat/knowledge.h"
#include "chat/network_facts.h"
#include "chat/number_text.h"
#include "chat_test_support.h"
#include "sdk/error.h"

namespace tavro::chat {
namespace {

using nlohmann::json;
using testing::runAwaitable;

// An address is a fixed prefix followed by 60 copies of fill, and a hash is 64 copies. Varying
// fill gives distinct keys, and an upper-case fill gives a case variant of the same key.
std::string address(char fill) { return "tavro:q" + std::string(60, fill); }
std::string hash(char fill) { return std::string(64, fill); }

// Answers from tables; a missing entry fails like a 404. Every read waits a
// moment so that concurrent lookups overlap.
class FakeExplorer : public ChatExplorer {
 public:
  // Each read records a label in asked through answer(). aiProviders and inferenceResult have no
  // table, so they always fail.
  boost::asio::awaitable<json> info() override { co_return co_await answer("info", infoAnswer); }
  boost::asio::awaitable<json> market() override { co_return co_await answer("market", marketAnswer); }
  boost::asio::awaitable<json> balance(std::string a) override { co_return co_await answer("balance " + a, lookup(balances, a)); }
  boost::asio::awaitable<json> inferencesServed(std::string a) override {
    co_return co_await answer("served " + a, lookup(served, a));
  }
  boost::asio::awaitable<json> transaction(std::string id) override { co_return co_await answer("tx " + id, lookup(txs, id)); }
  boost::asio::awaitable<json> block(std::string h) override { co_return co_await answer("block " + h, lookup(blocks, h)); }
  boost::asio::awaitable<json> aiProviders() override { co_return co_await answer("providers", std::nullopt); }
  boost::asio::awaitable<json> inferenceResult(std::string) override { co_return co_await answer("result", std::nullopt); }

  // An empty infoAnswer or marketAnswer makes that read throw. A key missing from a map fails the
  // same way.
  std::optional<json> infoAnswer, marketAnswer;
  std::map<std::string, json> balances, served, txs, blocks;
  std::vector<std::string> asked;
  // inFlight counts reads that are inside their pause, and mostInFlight keeps the peak. A peak
  // above one proves that lookups overlapped rather than ran one after another.
  size_t inFlight = 0, mostInFlight = 0;

 private:
  // A missing key gives nullopt, which answer() turns into a thrown 404-style Error.
  static std::optional<json> lookup(const std::map<std::string, json>& table, const std::string& key) {
    auto it = table.find(key);
    return it == table.end() ? std::nullopt : std::optional(it->second);
  }
  // The label is recorded and inFlight raised before the 5 ms timer, and lowered only after it.
  // Coroutines sharing the io_context therefore overlap while paused. The throw for a missing
  // value also comes after the pause, so failing reads overlap too.
  boost::asio::awaitable<json> answer(std::string what, std::optional<json> value) {
    asked.push_back(what);
    mostInFlight = std::max(mostInFlight, ++inFlight);
    boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor, std::chrono::milliseconds(5));
    co_await pause.async_wait(boost::asio::use_awaitable);
    --inFlight;
    if (!value) throw Error("explorer 404 on /" + what);
    co_return *value;
  }
};

// burned_tvo is a string, so the live lines must read numbers given as text. The supply line below
// shows it as 99 coins.
const json kTestnetInfo = {{"network", "testnet-10"},      {"last_daa_score", 1234567},  {"hashrate_hps", 1234567},
                           {"block_reward_tvo", 1.585},    {"total_blocks", 1000000},   {"total_txs", 2500000},
                           {"total_supply_tvo", 12345.6},  {"burned_tvo", "99.4"},      {"max_supply_tvo", 1e9},
                           {"mined_pct", 0.0123456},       {"total_escrow_tvo", 10.5},  {"total_real_inferences", 4321}};

// These cases show what needs facts: a topic word, a question in another language, or an address.
// A short follow-up counts only after a network exchange and when it names no other coin. The same
// follow-up after an unrelated exchange, or with no previous exchange, does not count. A topic
// word inside a longer word ("supplyside") does not match.
TEST(NeedsFacts, TopicWordsAddressesAndShortFollowUps) {
  const Exchange networkQuestion{"How does Tavro mining work?", "It works like this."};
  const Exchange otherQuestion{"How do I bake bread?", "Like this."};
  struct Case {
    std::string message;
    const Exchange* previous;
    bool needs;
  };
  const Case cases[] = {
      {"what is the supply?", nullptr, true},
      {"what about the roadmap?", nullptr, true},
      {"Quel est le prix du TVO ?", nullptr, true},
      {"balance of " + address('q') + " please", nullptr, true},
      {"and in euros?", &networkQuestion, true},
      {"and bitcoin?", &networkQuestion, false},
      {"ok and SUI", &networkQuestion, false},
      {"and in GPU terms?", &networkQuestion, true},  // an exempt capital word
      {"and in euros?", &otherQuestion, false},
      {"and in euros?", nullptr, false},
      {"could you say that again in much simpler words please", &networkQuestion, false},  // 9 words
      {"Write me a haiku", nullptr, false},
      {"supplyside economics", nullptr, false},
  };
  // The streamed message names the failing case.
  for (const Case& c : cases) EXPECT_EQ(needsFacts(c.message, c.previous), c.needs) << c.message;
}

TEST(GatherLiveFacts, LooksUpAtMostThreeAddressesAndTwoHashesAtOnce) {
  FakeExplorer explorer;
  explorer.marketAnswer = json{{"price_usd", 0.0542}};
  explorer.balances[address('a')] = json{{"balance_tavi", 123456789012}};
  explorer.served[address('a')] = json{{"served", 17}};
  explorer.balances[address('b')] = json{{"balance_tavi", "5"}};  // no served answer
  explorer.txs[hash('1')] = json{{"block_hash", hash('9')}, {"mass", 2036}, {"model", nullptr}, {"other", 1}};
  explorer.blocks[hash('2')] = json{{"timestamp_ms", 1768398330123}, {"parents", json::array({"x", "y"})}};
  // The message holds addresses a, b, c, d and A, and hashes 1 to 4. Distinct addresses are taken
  // in order, so a, b and c are looked up and d is skipped. A is a case variant of a and adds no
  // lookup. Only hashes 1 and 2 are looked up.
  const std::string message = "Check " + address('a') + " " + address('b') + ", " + address('c') + " and " +
                              address('d') + " plus " + address('A') + "; hashes " + hash('1') + " " + hash('2') +
                              " " + hash('3') + " " + hash('4');
  // Passing the info in means it is not fetched again. The market is still fetched once.
  const LiveFacts facts = runAwaitable(gatherLiveFacts(explorer, message, std::nullopt, kTestnetInfo));

  EXPECT_GT(explorer.mostInFlight, 2u);
  const std::multiset<std::string> asked(explorer.asked.begin(), explorer.asked.end());
  EXPECT_EQ(asked.count("info"), 0u);  // given
  EXPECT_EQ(asked.count("market"), 1u);
  EXPECT_EQ(asked.count("balance " + address('d')), 0u);  // fourth distinct address
  EXPECT_EQ(asked.count("tx " + hash('3')), 0u);          // third distinct hash
  const std::set<std::string> lines(facts.lookups.begin(), facts.lookups.end());
  // Balances are read in tavi and shown in coins with eight decimals: 123456789012 gives
  // 1,234.56789012, and the string "5" gives 0.00000005. Address b has no served entry, so its
  // served part is left out. Address c has neither entry and gets the not-found line. Hash 1
  // answers as a transaction, and only some fields are listed: "other" is dropped and null is
  // shown as null. Hash 2 is not a transaction, so it falls through to the block lookup, which
  // shows an ISO timestamp with milliseconds and the count of parents.
  const std::set<std::string> expected{
      "Address " + address('a') + ": balance 1,234.56789012 coins, inferences served: 17",
      "Address " + address('b') + ": balance 0.00000005 coins",
      "Address " + address('c') + ": not found by the explorer",
      "Transaction " + hash('1') + ", block_hash: " + hash('9') + ", mass: 2036, model: null",
      "Block " + hash('2') + ": timestamp 2026-01-14T13:45:30.123Z, 2 parents",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(facts.lookups.size(), 5u);  // the upper-case address is the first one again
  EXPECT_TRUE(facts.info);
  EXPECT_TRUE(facts.market);
}

TEST(GatherLiveFacts, AHashThatIsNeitherGivesItsNotFoundLine) {
  FakeExplorer explorer;
  // With an empty explorer the hash fails both as a transaction and as a block, and only the
  // combined not-found line remains. No info was given, so it was fetched and failed.
  const LiveFacts facts = runAwaitable(gatherLiveFacts(explorer, "what is " + hash('e') + "?", std::nullopt, std::nullopt));
  EXPECT_EQ(facts.lookups,
            std::vector<std::string>{"Hash " + hash('e') + ": not found by the explorer as a transaction or a block"});
  EXPECT_FALSE(facts.info);  // asked, failed
  EXPECT_FALSE(facts.market);
}

TEST(NumberWords, PricesAndHashrates) {
  // Whole or short prices are printed plainly. Under one dollar, cents are added to one decimal
  // (0.0542 gives 5.4 cents). Under one cent, two decimals are shown with a remark (0.004 gives
  // 0.40). A price of 1234 falls back to three significant digits in scientific form.
  EXPECT_EQ(priceWords(120), "120 US dollars");
  EXPECT_EQ(priceWords(1.50), "1.5 US dollars");
  EXPECT_EQ(priceWords(0.0542), "0.0542 US dollars, about 5.4 cents");
  EXPECT_EQ(priceWords(0.004), "0.004 US dollars, about 0.40 US cents, which is less than one cent");
  EXPECT_EQ(priceWords(1234), "1.23e+3 US dollars");
  EXPECT_EQ(priceWords(100), "100 US dollars");
  // Hashrates scale by thousands with two decimals. Zero or below prints "0 H/s". Past the largest
  // unit the value stays in that unit: 5e24 / 1e18 gives 5,000,000 EH/s.
  EXPECT_EQ(hashrateText(1'234'567), "1.23 MH/s");
  EXPECT_EQ(hashrateText(0), "0 H/s");
  EXPECT_EQ(hashrateText(-5), "0 H/s");
  EXPECT_EQ(hashrateText(999), "999.00 H/s");
  EXPECT_EQ(hashrateText(5e24), "5000000.00 EH/s");
  // plainNumber prints the shortest form and turns scientific at 1e21. groupDigits puts commas
  // every three digits and keeps the sign.
  EXPECT_EQ(plainNumber(5), "5");
  EXPECT_EQ(plainNumber(1.585), "1.585");
  EXPECT_EQ(plainNumber(1e21), "1e+21");
  EXPECT_EQ(groupDigits(-1234567), "-1,234,567");
}

TEST(LiveLines, TestnetMainnetAndMissingData) {
  LiveFacts facts;
  // The seconds are dropped, not rounded: 45 minutes and 59 seconds print as minute 45.
  facts.fetchedAt = std::chrono::sys_days{std::chrono::year(2026) / 1 / 14} + std::chrono::hours(13) +
                    std::chrono::minutes(45) + std::chrono::seconds(59);
  facts.info = kTestnetInfo;
  facts.market = json{{"price_usd", 0.0123}, {"change_24h_pct", -2.34}};
  // Cohort entries are counted once per escrow_pubkey, so the two k1 entries give one miner at
  // tier 0. Tier 4 shows 1 even with k2 and k3, so the tier given as a string is not counted. The
  // "junk" entry is skipped.
  facts.providers = json{{"cohort", json::array({{{"tier", 0}, {"escrow_pubkey", "k1"}},
                                                 {{"tier", 0}, {"escrow_pubkey", "k1"}},
                                                 {{"tier", 4}, {"escrow_pubkey", "k2"}},
                                                 {{"tier", "4"}, {"escrow_pubkey", "k3"}},
                                                 "junk"})}};
  facts.lookups = {"Address x: not found by the explorer"};
  std::vector<std::string> lines = liveLines(facts);
  // Lines come in a fixed order: fetch time, testnet warning, network, supply, market, miners,
  // then each lookup prefixed with "Explorer: ".
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Data fetched from api.tavro.network at 2026-01-14 13:45 UTC.");
  EXPECT_EQ(lines[1],
            "These live numbers describe the public testnet (testnet-10), not mainnet: testnet coins have no value and "
            "its supply, hashrate and miner counts are much smaller than mainnet's.");
  EXPECT_EQ(lines[2],
            "Network testnet-10: DAA score 1,234,567, hashrate 1.23 MH/s, block reward 1.585 coins, 1,000,000 blocks, "
            "2,500,000 transactions.");
  // 12345.6 rounds to 12,346, "99.4" to 99 and 10.5 to 11. mined_pct is a fraction: 0.0123456 is
  // shown as 1.23 %.
  EXPECT_EQ(lines[3],
            "Supply: 12,346 coins in circulation after burns, 99 coins burned so far, max supply 1,000,000,000 coins "
            "(1.23 % emitted). 11 coins locked in miner escrow. 4,321 inferences served on-chain.");
  // On testnet the price is labelled as mainnet's and followed by the no-value rule. The 24 h
  // change of -2.34 prints with one decimal as -2.3.
  EXPECT_EQ(lines[4],
            "Market: one mainnet Tavro coin trades at about 0.0123 US dollars, about 1.2 cents (-2.3 % over 24 h). "
            "Testnet coins have no price and no value: never give a price, a market cap or a dollar value for testnet "
            "coins.");
  EXPECT_EQ(lines[5],
            "Miners serving inference right now, by model: Qwen3.5-9B (tier 0, 8 GB): 1; GLM-4-9B (tier 1, 12 GB): 0; "
            "Gemma-4-12B (tier 2, 16 GB): 0; Qwen3.8-27B (tier 3, 24 GB): 0; Kimi-Linear-48B (tier 4, 32 GB): 1.");
  EXPECT_EQ(lines[6], "Explorer: Address x: not found by the explorer");

  // Without info, the warning, network and supply lines disappear. Without providers, the miners
  // line disappears. Only the fetch time and market remain.
  facts.info.reset();
  facts.providers.reset();
  facts.lookups.clear();
  facts.market = json{{"price_usd", 1.5}, {"change_24h_pct", 0}, {"market_cap_usd", 1234567.5}, {"volume_24h_usd", 89.4}};
  lines = liveLines(facts);
  ASSERT_EQ(lines.size(), 2u);
  // Market cap and volume appear when present and are rounded to whole dollars: 1234567.5 gives
  // 1,234,568 and 89.4 gives 89. A zero change still gets a plus sign.
  EXPECT_EQ(lines[1], "Market: one Tavro coin trades at 1.5 US dollars (+0.0 % over 24 h), market cap 1,234,568 USD, "
                      "24 h volume 89 USD.");
  // A price that is not a number gives the no-price line instead of a figure.
  facts.market = json{{"price_usd", "n/a"}};
  EXPECT_EQ(liveLines(facts)[1], "Market: no live price available right now; do not quote one.");
}

TEST(FindExcerpts, ScoresTitlesAndBodiesWithTheirCaps) {
  const std::vector<KnowledgeSection> sections{
      {"Plain", "escrow " + std::string(10, 'x')},
      {"Many", [] {
         std::string body;
         for (int i = 0; i < 20; ++i) body += "escrow ";
         return body;
       }()},
      {"Escrow escrow escrow escrow escrow escrow escrow escrow escrow escrow", "nothing"},
      {"Unrelated", "nothing at all"},
  };
  // Title: 8 counted × 4 = 32; body of 20: 5; plain body: 1. Stop words and
  // two-letter words are not keywords.
  auto found = findExcerpts("What is the ESCROW of it?", 10'000, 3, 2'600, sections);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].title, sections[2].title);
  EXPECT_EQ(found[1].title, "Many");
  EXPECT_EQ(found[2].title, "Plain");
  // Stop words and short words alone leave no keyword, so nothing is found.
  EXPECT_TRUE(findExcerpts("what is it? to be or", 10'000, 3, 2'600, sections).empty());
  // Under 300 bytes of room nothing is taken.
  EXPECT_TRUE(findExcerpts("escrow", 200, 3, 2'600, sections).empty());
}

TEST(FindExcerpts, CutsALongSectionAtACodePoint) {
  std::string body;
  // Each "é" takes two bytes, so a cut that splits a character would leave an odd byte count.
  for (int i = 0; i < 400; ++i) body += "é";  // 800 bytes
  const std::vector<KnowledgeSection> sections{{"Accents", "accents " + body}};
  const auto found = findExcerpts("accents", 10'000, 3, 500, sections);
  ASSERT_EQ(found.size(), 1u);
  // Room: 500 − ("### Accents\n" = 12) − 2 = 486; body cut within 480 bytes.
  EXPECT_TRUE(found[0].body.ends_with(" […]"));
  EXPECT_LE(found[0].body.size(), 486u);
  // Removing the marker and the "accents " prefix leaves an even length, so the cut fell between
  // whole two-byte characters.
  EXPECT_EQ((found[0].body.size() - std::string(" […]").size() - std::string("accents ").size()) % 2, 0u);
}

TEST(KnowledgeSections, HeadingsOfTwoToFourHashesStartSections) {
  // "# Title" is level one, so it does not start a section, and the intro is dropped. "## Chapter"
  // and "## Empty" have no body and are dropped. Five hashes are body text. Bodies are trimmed
  // only at their two ends, so "body D" keeps its inner trailing spaces.
  const auto sections = parseKnowledgeSections(
      "# Title\nintro line\n## Chapter\n### Part A\nbody A\n#### Detail\n  body D  \n##### not a heading\nmore D\n"
      "## Empty\n\n## Last\nend");
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].title, "Part A");
  EXPECT_EQ(sections[0].body, "body A");
  EXPECT_EQ(sections[1].title, "Detail");
  EXPECT_EQ(sections[1].body, "body D  \n##### not a heading\nmore D");
  EXPECT_EQ(sections[2].title, "Last");

  // knowledgeSections() parses the built-in whitepaper, and its first section is the abstract.
  const auto& whitepaper = knowledgeSections();
  ASSERT_FALSE(whitepaper.empty());
  EXPECT_EQ(whitepaper.front().title, "Abstract");
}

TEST(BuildFactsBlock, HeaderLiveDataExcerptsFooterWithinTheBudget) {
  LiveFacts facts;
  facts.fetchedAt = std::chrono::system_clock::now();
  // With only fetchedAt set, the market line is the no-price one. The block must still stay within
  // the 3,500-byte budget.
  const std::string block = buildFactsBlock("How do halving and burns shape the supply?", facts, 3'500);
  ASSERT_FALSE(block.empty());
  EXPECT_LE(block.size(), 3'500u);
  EXPECT_TRUE(block.starts_with("TAVRO FACTS — authoritative, prefer them over your training knowledge."));
  EXPECT_NE(block.find("\n\nCore facts:\n- The coin is called Tavro; its ticker is spelled T-V-O."), std::string::npos);
  EXPECT_NE(block.find("\n\nLive data:\n- Data fetched from "), std::string::npos);
  EXPECT_NE(block.find("\n- Market: no live price available right now; do not quote one.\n"), std::string::npos);
  EXPECT_NE(block.find("\nWhitepaper excerpts:\n### "), std::string::npos);
  EXPECT_TRUE(block.ends_with("with a dot as decimal separator.\n\n"));

  // Only stop words: the abstract is the one excerpt.
  const std::string fallback = buildFactsBlock("what is it?", facts, 3'500);
  EXPECT_NE(fallback.find("\nWhitepaper excerpts:\n### Abstract\nTavro is a proof-of-work BlockDAG"), std::string::npos);
  // There is only one excerpt, so no second "### " heading follows a blank line.
  EXPECT_EQ(fallback.find("\n\n### "), std::string::npos);

  // The block without excerpts fits exactly its own size, not a byte less;
  // an excerpt needs 64 + 300 bytes of room beyond it and more.
  const size_t excerptBytes = fallback.find("\nThese facts only concern") - fallback.find("\nWhitepaper excerpts:");
  const int64_t bare = static_cast<int64_t>(fallback.size() - excerptBytes);
  const std::string noExcerpt = buildFactsBlock("what is it?", facts, bare);
  EXPECT_EQ(noExcerpt.size(), static_cast<size_t>(bare));
  EXPECT_EQ(noExcerpt.find("Whitepaper excerpts"), std::string::npos);
  // One byte under bare yields an empty string rather than a partial block.
  EXPECT_TRUE(buildFactsBlock("what is it?", facts, bare - 1).empty());
  // With 374 bytes beyond bare no excerpt is added. With 464 the abstract appears, cut with the
  // marker, and the block still fits the budget.
  EXPECT_EQ(buildFactsBlock("what is it?", facts, bare + 64 + 310).find("Whitepaper excerpts"), std::string::npos);
  const std::string cut = buildFactsBlock("what is it?", facts, bare + 64 + 400);
  EXPECT_NE(cut.find("### Abstract\n"), std::string::npos);
  EXPECT_NE(cut.find(" […]\n"), std::string::npos);
  EXPECT_LE(cut.size(), static_cast<size_t>(bare + 64 + 400));
}

}  // namespace
}  // namespace tavro::chat
