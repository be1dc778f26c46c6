/*
 * Ranks a fixed in-memory set of pages against a query. The query and each page's title plus
 * snippet are broken into sets of lower-case words, and a page scores one point for each distinct
 * query word it contains. Pages that score are returned best first, ties in corpus order, up to
 * the limit.
 */
#include "devnet/search_corpus.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

namespace tavro::devnet {
namespace {

// The fields are string_views into literals, so the table can be constexpr; they are copied into
// strings only for the results.
struct Page {
  std::string_view title;
  std::string_view url;
  std::string_view snippet;
};

constexpr std::array<Page, 13> kPages{{
    {"Tavro network status and block explorer", "https://example.org/tavro/explorer",
     "Live DAA score, blocks, transactions and miners of the Tavro BlockDAG network."},
    {"Weather forecast for Berlin today", "https://example.org/weather/berlin",
     "Cloudy with light rain in the afternoon, temperature between 4 and 9 degrees."},
    {"Election results 2026: latest count", "https://example.org/news/election-results",
     "Results of the national election as of today, with turnout and seat projections."},
    {"Bitcoin price and market cap today", "https://example.org/markets/bitcoin-price",
     "Current price, 24 h change, market cap and trading volume of major coins."},
    {"Exchange rate EUR to USD", "https://example.org/markets/eur-usd",
     "The euro to US dollar exchange rate today, with the latest central bank rate."},
    {"Football scores and standings", "https://example.org/sport/football-scores",
     "Live scores, fixtures, results and league standings of this weekend's matches."},
    {"Earthquake news: latest reports", "https://example.org/news/earthquake",
     "Magnitude, location and damage reports of recent earthquakes worldwide."},
    {"How proof-of-work mining works", "https://example.org/learn/proof-of-work",
     "Miners search for a nonce whose block hash is below the target; difficulty adjusts."},
    {"Release date of the new smartphone", "https://example.org/tech/release-date",
     "The new model was announced this week; release date, price and launch markets."},
    {"Interest rates and inflation update", "https://example.org/economy/rates",
     "The central bank kept interest rates unchanged as inflation eased this month."},
    // Pages in other languages, for the chat's reply-language journeys.
    {"Wetter Berlin heute: Regen am Nachmittag", "https://example.org/de/wetter/berlin",
     "Das Wetter in Berlin heute: bewölkt, am Nachmittag Regen, Temperatur zwischen 4 und 9 Grad."},
    {"Météo Paris aujourd'hui", "https://example.org/fr/meteo/paris",
     "La météo de Paris aujourd'hui : éclaircies le matin, averses le soir, entre 6 et 11 degrés."},
    {"Noticias de hoy en Madrid", "https://example.org/es/noticias/madrid",
     "Las noticias de hoy en Madrid: tráfico, clima y resultados del partido de anoche."},
}};

// Words are runs of ASCII letters and digits, lowered, kept only at three characters or more, and
// deduplicated by the set. std::isalnum works on single bytes, so under the default C locale a
// UTF-8 accented letter splits a word: "Météo" leaves only "m", "t" and "o", which are all
// dropped, while "aujourd'hui" yields "aujourd" and "hui".
std::set<std::string> wordsOf(std::string_view text) {
  std::set<std::string> words;
  std::string word;
  auto flush = [&] {
    if (word.size() >= 3) words.insert(word);
    word.clear();
  };
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else {
      flush();
    }
  }
  // Flushes the last word, which no separator ended.
  flush();
  return words;
}

}  // namespace

std::vector<SearchResult> searchCorpus(std::string_view query, size_t limit) {
  // Because the query words form a set, repeating a word does not raise the score: "rain rain"
  // counts once.
  std::set<std::string> wanted = wordsOf(query);
  std::vector<std::pair<size_t, size_t>> scored;  // (score, page index)
  for (size_t i = 0; i < kPages.size(); ++i) {
    // Title and snippet are joined with a space so that their edge words stay apart; the URL is
    // not searched.
    std::string text = std::string(kPages[i].title) + " " + std::string(kPages[i].snippet);
    std::set<std::string> have = wordsOf(text);
    size_t score = std::count_if(wanted.begin(), wanted.end(),
                                 [&](const std::string& w) { return have.contains(w); });
    if (score > 0) scored.emplace_back(score, i);
  }
  // stable_sort with a greater-than on the score alone keeps equal scores in corpus order. For
  // "weather Berlin today", the English Berlin weather page scores 3, and the German one scores 1
  // through "berlin".
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<SearchResult> results;
  // A limit of 0 returns nothing.
  for (size_t i = 0; i < scored.size() && results.size() < limit; ++i) {
    const Page& page = kPages[scored[i].second];
    results.push_back({std::string(page.title), std::string(page.url), std::string(page.snippet)});
  }
  return results;
}

}  // namespace tavro::devnet
