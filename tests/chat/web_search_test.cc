// Web search: the mode, the decision per language family, command forms,
// query building and clean-up, the relay's answers and the results block.
#include <gtest/gtest.h>

#include <map>

#include "chat/search_query.h"
#include "chat/web_search.h"
#include "chat/web_search_decision.h"
#include "chat_test_support.h"
#include "sdk/error.h"

namespace tavro::chat {
namespace {

using testing::runAwaitable;

// Tests the web search path without a network. It covers the stored mode, command forms, the
// decision per language family and message length, and the query built from a message and an
// earlier question. It also covers the relay request and its answers, and the numbered results
// block held to a size budget. MemoryRecords is an in-memory record store whose broken flag makes
// get and set throw. That shows reading the mode falls back to Auto and writing it fails quietly.
class MemoryRecords : public ChatRecordStore {
 public:
  std::optional<std::string> get(std::string_view key) override {
    if (broken) throw Error("unreadable");
    auto it = values.find(std::string(key));
    return it == values.end() ? std::nullopt : std::optional(it->second);
  }
  void set(std::string_view key, std::string_view value) override {
    if (broken) throw Error("refused");
    values[std::string(key)] = value;
  }
  std::map<std::string, std::string> values;
  bool broken = false;
};

// Builds an answered message with one source, the kind of previous message a follow-up can extend
// into a new search.
ChatMessage searched(std::string question) {
  ChatMessage m;
  m.question = std::move(question);
  m.status = kStatusAnswered;
  m.sources = std::vector<ChatSource>{{"A result", "https://example.org"}};
  return m;
}

TEST(WebMode, ReadsOnOffAndEverythingElseAsAuto) {
  MemoryRecords store;
  // An empty store reads as Auto.
  EXPECT_EQ(readWebMode(store), WebMode::Auto);
  writeWebMode(store, WebMode::Off);
  // Modes are stored as lower-case words.
  EXPECT_EQ(store.values[kWebModeKey], "off");
  EXPECT_EQ(readWebMode(store), WebMode::Off);
  // Matching is case-sensitive, so an upper-case value reads as Auto.
  store.values[kWebModeKey] = "ON";
  EXPECT_EQ(readWebMode(store), WebMode::Auto);
  // A store that throws on read also gives Auto.
  store.broken = true;
  EXPECT_EQ(readWebMode(store), WebMode::Auto);
  writeWebMode(store, WebMode::On);  // ignored, no throw
}

TEST(SearchCommand, FormsAndNonForms) {
  struct Case {
    std::string text;
    bool command;
    std::string stripped;
  };
  // A command is a word such as search, google, cherche, recherche or suche, in any case, at the
  // very start after optional spaces, then an ASCII or full-width colon. Stripping returns the
  // rest with spaces trimmed. Text that is not a command comes back unchanged.
  const Case cases[] = {
      {"search: euro dollar rate", true, "euro dollar rate"},
      {"  Google :  weather Lyon", true, "weather Lyon"},
      {"CHERCHE：météo Paris", true, "météo Paris"},  // full-width colon
      {"recherche:prix", true, "prix"},
      {"suche: Wetter", true, "Wetter"},
      {"research: topic", false, "research: topic"},
      {"websearch: topic", false, "websearch: topic"},
      {"search the weather", false, "search the weather"},
      {"what is search: a note", false, "what is search: a note"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hasSearchCommand(c.text), c.command) << c.text;
    EXPECT_EQ(stripSearchCommand(c.text), c.stripped) << c.text;
  }
}

TEST(NeedsWebSearch, TimeSensitiveAndExplicitPhrasesPerLanguageFamily) {
  const char* searched[] = {
      "what's the weather in Paris",  "Who won the match yesterday?", "is github down",
      "quoi de neuf à Lyon",          "qu'est-ce qui se passe au Chili", "le prix du pain",
      "últimas noticias de Madrid",   "¿Cuánto cuesta un billete?",   "Wie ist das Wetter heute",
      "Wer hat gewonnen?",            "chi ha vinto ieri",            "quem ganhou o jogo",
      "wat is er aan de hand",        "co się dzieje w Polsce",       "какая погода сегодня",
      "последних новостей нет",       "що відбувається",             "bugün hava durumu",
      "berita terbaru",               "thời tiết hôm nay",            "今天天气怎么样",
      "今日のニュース",               "오늘 날씨",                    "ข่าวล่าสุด",
      "ما هي آخر الأخبار",            "آج کا موسم",                   "מה קורה",
      "قیمت طلا",                     "आज का मौसम",
      "can you look it up",           "google it please",             "cherche ça sur internet",
      "búscalo",                      "загугли это",                  "帮我上网查一下",
      "ابحث عن فندق",
  };
  for (const char* text : searched) EXPECT_TRUE(needsWebSearch(text)) << text;
  // Requests to write, translate or explain do not search, and run-together or extended words do
  // not match a trigger phrase.
  const char* notSearched[] = {
      "Explain recursion in Python",  "Write a newsletter intro", "Écris un poème sur la mer",
      "Wie funktioniert ein Motor?",  "Traduce esta frase",       "Что такое рекурсия?",
      "解释一下递归",                  "uptodate",                 "currentless",
  };
  for (const char* text : notSearched) EXPECT_FALSE(needsWebSearch(text)) << text;
}

TEST(NeedsWebSearch, LongMessagesNeedACommand) {
  // At 2,000 characters a time word alone no longer triggers a search, though a command still
  // does; at 1,500 it does.
  const std::string material = "today " + std::string(1'994, 'x');  // 2,000 characters
  EXPECT_FALSE(needsWebSearch(material));
  EXPECT_TRUE(needsWebSearch("search: " + material));
  EXPECT_TRUE(needsWebSearch("today " + std::string(1'494, 'x')));  // exactly 1,500
}

TEST(MentionsTavro, CoinNamesTickersAndAddresses) {
  EXPECT_TRUE(mentionsTavro("What is the TVO price?"));
  EXPECT_TRUE(mentionsTavro("how many ttvo do I have"));
  EXPECT_TRUE(mentionsTavro("Tavro, c'est quoi ?"));
  // An address is the prefix, a colon and 61 further characters.
  EXPECT_TRUE(mentionsTavro("balance of tavro:" + std::string(61, 'q')));
  // Names embedded in longer words do not count.
  EXPECT_FALSE(mentionsTavro("tavronet and stvo"));
}

TEST(DecideWebSearch, ModesNetworkQuestionsAndFollowUps) {
  const ChatMessage unsearched = [] {
    ChatMessage m;
    m.question = "old";
    return m;
  }();
  const ChatMessage previous = searched("What is the weather in Lyon today?");
  struct Case {
    const char* name;
    std::string text;
    WebMode mode;
    bool continuation;
    const ChatMessage* last;
    bool search;
    std::optional<std::string> previousQuestion;
  };
  // Off blocks even a command, and a continuation does not search. In Auto a question about the
  // network needs an explicit request, while On searches every plain question. A short follow-up
  // to an answered message with sources searches and carries its question, but one over 1,500
  // characters does not. An explicit request carries the last question even when that question was
  // not searched.
  const Case cases[] = {
      {"command, auto", "search: euro dollar rate", WebMode::Auto, false, &unsearched, true, std::nullopt},
      {"command, on", "search: euro dollar rate", WebMode::On, false, &unsearched, true, std::nullopt},
      {"command, off", "search: euro dollar rate", WebMode::Off, false, &unsearched, false, std::nullopt},
      {"continuation", "search: euro dollar rate", WebMode::On, true, nullptr, false, std::nullopt},
      {"network question", "What is the TVO price today?", WebMode::Auto, false, nullptr, false, std::nullopt},
      {"network question, google it", "What is the TVO price today? google it", WebMode::Auto, false, nullptr, true,
       std::nullopt},
      {"network question, on", "What is the TVO supply?", WebMode::On, false, nullptr, true, std::nullopt},
      {"plain question, auto", "Explain recursion", WebMode::Auto, false, nullptr, false, std::nullopt},
      {"plain question, on", "Explain recursion", WebMode::On, false, nullptr, true, std::nullopt},
      {"follow-up", "and tomorrow?", WebMode::Auto, false, &previous, true, previous.question},
      {"long follow-up", std::string(1'501, 'x'), WebMode::Auto, false, &previous, false, std::nullopt},
      {"explicit request passes the last question", "look it up", WebMode::Auto, false, &unsearched, true, "old"},
  };
  for (const Case& c : cases) {
    const WebSearchDecision decision = decideWebSearch(c.text, c.mode, c.continuation, c.last);
    EXPECT_EQ(decision.search, c.search) << c.name;
    EXPECT_EQ(decision.previousQuestion, c.previousQuestion) << c.name;
  }
}

TEST(BuildSearchQuery, CleansAndJoinsFollowUps) {
  const std::optional<std::string> none;
  const std::string weather = "What is the weather in Lyon today?";
  struct Case {
    const char* name;
    std::string message;
    std::optional<std::string> previous;
    std::string query;
  };
  // Lead-in phrases, runs of white space and opinion tails are removed. A follow-up gets the
  // cleaned previous question, cut to 80 characters, in front, unless the message already restates
  // it. When too little of the message is left, the previous question is used alone.
  const Case cases[] = {
      {"command cut", "search: euro dollar rate", none, "euro dollar rate"},
      {"lead-in and white space", "  please   tell me\tthe news ", none, "tell me the news"},
      {"opinion tail", "Bitcoin ETF approval, what do you think?", none, "Bitcoin ETF approval"},
      {"French tail", "La réforme des retraites, tu en penses quoi ?", none, "La réforme des retraites"},
      {"follow-up gets the cleaned previous question", "and tomorrow?", weather,
       "the weather in Lyon today? and tomorrow?"},
      {"no repeat of the previous start", "what is the weather in Lyon today and tomorrow", weather,
       "the weather in Lyon today and tomorrow"},
      {"previous question cut to 80", "and then?", std::string(100, 'p'), std::string(80, 'p') + " and then?"},
      {"filler removed whole", "okay google it: solar panel prices today", std::string("old"),
       "solar panel prices today"},
      {"word kept whole", "google it: gold prices today", std::string("old"), "gold prices today"},
      {"too little left", "okay google it", std::string("the latest news about elections"),
       "the latest news about elections"},
  };
  for (const Case& c : cases) EXPECT_EQ(buildSearchQuery(c.message, c.previous), c.query) << c.name;
  // Queries are capped at 200 characters.
  EXPECT_EQ(buildSearchQuery("search: " + std::string(300, 'q'), none), std::string(200, 'q'));
}

TEST(SearchWeb, AsksTheRelayAndReadsItsAnswers) {
  std::string asked;
  std::chrono::milliseconds timeout{};
  engine::HttpResponse answer{200, R"({"results":[{"title":"Rates","url":"https://r","snippet":"1.08"},7],
                                      "fetchedAt":"2026-01-14T13:45:30.123Z"})"};
  engine::HttpGet get = [&](std::string url, std::chrono::milliseconds ms) -> boost::asio::awaitable<engine::HttpResponse> {
    asked = url;
    timeout = ms;
    co_return answer;
  };
  WebSearchResult result = runAwaitable(searchWeb(get, "http://127.0.0.1:8080", "search: euro dollar rate", std::nullopt));
  // The command word is stripped, spaces are percent-encoded as %20, and the relay is asked with
  // an 8,000 ms timeout.
  EXPECT_EQ(asked, "http://127.0.0.1:8080/web/search?q=euro%20dollar%20rate");
  EXPECT_EQ(timeout, std::chrono::milliseconds(8000));
  EXPECT_EQ(result.query, "euro dollar rate");
  EXPECT_EQ(result.fetchedAt, "2026-01-14T13:45:30.123Z");
  // The bare number in results is not an object and is dropped, leaving one result.
  ASSERT_EQ(result.results.size(), 1u);
  EXPECT_EQ(result.results[0].snippet, "1.08");

  struct Failure {
    engine::HttpResponse response;
    std::string reason;
  };
  // A non-200 reply uses its JSON error string as the message when it has one; otherwise the
  // message is search relay and the status.
  const Failure failures[] = {
      {{503, R"({"error":"busy"})"}, "busy"},
      {{503, "<html>Service Unavailable</html>"}, "search relay 503"},
      {{500, R"({"error":42})"}, "search relay 500"},
  };
  for (const Failure& f : failures) {
    answer = f.response;
    try {
      runAwaitable(searchWeb(get, "http://relay", "news", std::nullopt));
      ADD_FAILURE() << f.reason;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), f.reason);
    }
  }
  // A 200 reply that is not JSON gives no results and stamps the current time as a 24-character
  // ISO 8601 text.
  answer = {200, "not json"};
  result = runAwaitable(searchWeb(get, "http://relay", "news", std::nullopt));
  EXPECT_TRUE(result.results.empty());
  EXPECT_EQ(result.fetchedAt.size(), 24u);  // now, as ISO 8601
}

TEST(BuildWebBlock, NumbersResultsWithinTheBudget) {
  WebSearchResult result{"2026-01-14T13:45:30.123Z", "the \"best\" rate",
                         {{"Rates", "https://r", "1.08"}, {"More", "https://m", std::string(500, 's')}}};
  WebBlock block = buildWebBlock(result, 2'600);
  // The header states the day taken from fetchedAt, drops its milliseconds and turns double quotes
  // in the query into single quotes.
  EXPECT_TRUE(block.text.starts_with("WEB SEARCH RESULTS — today is Wed, 14 Jan 2026 (2026-01-14). Fetched at "
                                     "2026-01-14T13:45:30Z for the query \"the 'best' rate\". They are more current"));
  // Entries are numbered from 1, with the title, URL and snippet each on its own line and blank
  // lines between entries.
  EXPECT_NE(block.text.find("from memory.\n\n[1] Rates\nhttps://r\n1.08\n\n[2] More\nhttps://m\n"), std::string::npos);
  EXPECT_TRUE(block.text.ends_with(std::string(500, 's') + "\n\n\n"));
  EXPECT_EQ(block.sources, (std::vector<ChatSource>{{"Rates", "https://r"}, {"More", "https://m"}}));

  // Only the first fits.
  const size_t firstOnly = block.text.size() - 500 - 20;
  block = buildWebBlock(result, firstOnly);
  EXPECT_EQ(block.sources.size(), 1u);
  EXPECT_LE(block.text.size(), firstOnly);

  // A first entry larger than the budget: no block, no sources.
  result.results.front().snippet = std::string(3'000, 'x');
  block = buildWebBlock(result, 2'600);
  EXPECT_TRUE(block.text.empty());
  EXPECT_TRUE(block.sources.empty());
}

}  // namespace
}  // namespace tavro::chat
