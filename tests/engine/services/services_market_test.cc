// The market feed: price texts, ticker validation, fiat formatting (against
// the table the UI runs too) and the feed's fetching, sharing and staleness.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <fstream>
#include <limits>

#include "engine/engine_test_support.h"
#include "engine/services/market_feed.h"
#include "sdk/error.h"

namespace tavro::engine {
namespace {

using nlohmann::json;
using testing::runToEnd;

TEST(PlainDecimalText, WritesNumbersWithoutExponent) {
  const std::pair<double, std::optional<std::string>> cases[] = {
      {0.0123, "0.0123"},
      {1e-7, "0.0000001"},
      {0.000001, "0.000001"},
      {1.5e-6, "0.0000015"},
      {123456789012.0, "123456789012"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-2.5, "-2.5"},
      {0.0, "0"},
      {-0.0, "0"},
      {1e-19, "0"},
      {1.23456789e-7, "0.000000123456789"},
      {1e20, "100000000000000000000"},
      {1e21, std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  // The value is streamed so that a failing case names its input.
  for (const auto& [value, expected] : cases) EXPECT_EQ(plainDecimalText(value), expected) << value;
}

TEST(MarketTicker, ValidatesAgeAndPrice) {
  const int64_t now = 1'700'000'000'000;
  // Builds a reply whose updated_ms lies ageMs before the fixed clock.
  auto answer = [&](json price, int64_t ageMs) { return json{{"price_usd", price}, {"updated_ms", now - ageMs}}; };

  std::optional<MarketTicker> fresh = tickerFromMarketJson(answer(0.0123, 1000), now);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->lastPrice, "0.0123");
  // "0.0123" is held as the integer 123 at scale 4, that is 123 / 10^4.
  EXPECT_EQ(fresh->priceInt, 123u);
  EXPECT_EQ(fresh->priceScale, 4);
  EXPECT_EQ(fresh->changePercent, "");

  // An age of exactly 600,000 ms (10 minutes) is accepted, one more is refused, so the limit is
  // inclusive.
  EXPECT_TRUE(tickerFromMarketJson(answer(1, 600'000), now));
  EXPECT_FALSE(tickerFromMarketJson(answer(1, 600'001), now));  // 10 minutes and 1 ms old

  std::optional<MarketTicker> tiny = tickerFromMarketJson(answer(1e-7, 0), now);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->lastPrice, "0.0000001");
  EXPECT_EQ(tiny->priceInt, 1u);
  // 1e-7 becomes 1 at scale 7.
  EXPECT_EQ(tiny->priceScale, 7);

  EXPECT_TRUE(tickerFromMarketJson(answer(999999999999.5, 0), now));    // 12 integer digits
  EXPECT_FALSE(tickerFromMarketJson(answer(1000000000000.0, 0), now));  // 13
  // Zero, a negative price, a price given as a string, null, and a price too small to write are
  // all refused.
  for (json bad : {json(0), json(-1), json("0.5"), json(nullptr), json(1e-19)}) {
    EXPECT_FALSE(tickerFromMarketJson(answer(bad, 0), now)) << bad.dump();
  }
  // A missing or string updated_ms is refused, as is a reply that is not an object.
  EXPECT_FALSE(tickerFromMarketJson({{"price_usd", 1}}, now));
  EXPECT_FALSE(tickerFromMarketJson({{"price_usd", 1}, {"updated_ms", "1700000000000"}}, now));
  EXPECT_FALSE(tickerFromMarketJson(json::array({1}), now));

  json withChange = answer(2, 0);
  withChange["change_24h_pct"] = -1.25;
  EXPECT_EQ(tickerFromMarketJson(withChange, now)->changePercent, "-1.25");
  withChange["change_24h_pct"] = "1.5";
  // A change given as a string leaves changePercent empty without refusing the ticker.
  EXPECT_EQ(tickerFromMarketJson(withChange, now)->changePercent, "");
}

TEST(MarketTicker, PriceTextRules) {
  // Eighteen decimals are accepted.
  EXPECT_TRUE(tickerFromPriceText("0.000000000000000001"));
  EXPECT_FALSE(tickerFromPriceText("0.0000000000000000001"));  // 19 decimals
  EXPECT_FALSE(tickerFromPriceText("0.000"));
  EXPECT_FALSE(tickerFromPriceText("1."));
  EXPECT_FALSE(tickerFromPriceText(".5"));
  EXPECT_FALSE(tickerFromPriceText("-1"));
  EXPECT_FALSE(tickerFromPriceText("999999999999.999999999999999999"));  // beyond 64 bits of digits
}

json sharedCases() {
  // An unreadable file makes json::parse throw, which fails the test instead of passing it with no
  // cases.
  std::ifstream file(std::string(TAVRO_TEST_DATA_DIR) + "/usd-format-cases.json");
  return json::parse(file);
}

TEST(FormatUsd, SharedCases) {
  json cases = sharedCases()["formatUsd"];
  ASSERT_FALSE(cases.empty());
  for (const json& c : cases) {
    std::optional<MarketTicker> ticker = tickerFromPriceText(c["price"].get<std::string>());
    MarketTicker atPrice = ticker.value_or(MarketTicker{});
    if (!ticker) {
      // Prices the feed refuses still format: the table only fixes the arithmetic.
      std::string price = c["price"];
      // Derives the integer form by hand, e.g. "12.345" gives scale 6 - 2 - 1 = 3 and priceInt
      // stoull("12345") = 12345.
      atPrice.priceScale = static_cast<int>(price.size() - price.find('.') - 1);
      atPrice.priceInt = std::stoull(price.substr(0, price.find('.')) + price.substr(price.find('.') + 1));
    }
    // tavi is a string in the table so that large amounts are not rounded by JSON number parsing.
    int64_t tavi = std::stoll(c["tavi"].get<std::string>());
    EXPECT_EQ(formatUsd(tavi, atPrice), c["text"].get<std::string>()) << c.dump();
  }
}

TEST(FormatChangePercent, SharedCases) {
  json cases = sharedCases()["formatChangePercent"];
  ASSERT_FALSE(cases.empty());
  for (const json& c : cases) {
    std::optional<ChangePercentText> formatted = formatChangePercent(c["change"].get<std::string>());
    // A case without "text" expects formatChangePercent to refuse the input.
    if (!c.contains("text")) {
      EXPECT_FALSE(formatted) << c.dump();
      continue;
    }
    ASSERT_TRUE(formatted) << c.dump();
    EXPECT_EQ(formatted->text, c["text"]);
    EXPECT_EQ(formatted->direction, c["direction"]);
  }
}

// A feed whose fetches the test answers and whose clock it sets.
struct FeedFixture {
  boost::asio::io_context io;
  // The clock the feed reads; tests move it forward by hand.
  int64_t nowMs = 1'700'000'000'000;
  std::vector<std::string> urls;
  std::vector<std::chrono::milliseconds> timeouts;
  std::function<HttpResponse()> answer;
  // The fetcher records every URL and timeout and answers from `answer`, so each test scripts the
  // replies and checks what was asked.
  MarketFeed feed{io.get_executor(), "https://example.test/api/v1/market",
                  [this](std::string url, std::chrono::milliseconds timeout) -> boost::asio::awaitable<HttpResponse> {
                    urls.push_back(url);
                    timeouts.push_back(timeout);
                    co_return answer();
                  },
                  [this] { return nowMs; }};

  HttpResponse priced(double price) {
    // updated_ms equals the current clock, so the ticker is fresh when it is read.
    return {200, json{{"price_usd", price}, {"updated_ms", nowMs}, {"change_24h_pct", 1.5}}.dump()};
  }
};

TEST(MarketFeed, FirstSubscriberFetchesAtOnceAndEveryoneHearsChanges) {
  FeedFixture f;
  f.answer = [&] { return f.priced(0.5); };
  std::vector<std::optional<std::string>> heard;
  auto unsubscribe = f.feed.subscribe([&](const std::optional<MarketTicker>& t) {
    heard.push_back(t ? std::optional(t->lastPrice) : std::nullopt);
  });
  // subscribe calls back synchronously with the current ticker, which is empty before any fetch.
  ASSERT_EQ(heard.size(), 1u);  // told at once, before any fetch
  EXPECT_FALSE(heard[0]);
  // The first fetch happens only once the loop is driven.
  f.io.run_for(std::chrono::milliseconds(50));
  ASSERT_EQ(f.urls.size(), 1u);
  EXPECT_EQ(f.urls[0], "https://example.test/api/v1/market");
  EXPECT_EQ(f.timeouts[0], kMarketFetchTimeout);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1], "0.5");
  EXPECT_EQ(f.feed.ticker()->changePercent, "1.5");

  // A later subscriber gets the held ticker at once without a new fetch.
  std::optional<MarketTicker> second;
  auto unsubscribeSecond = f.feed.subscribe([&](const std::optional<MarketTicker>& t) { second = t; });
  EXPECT_EQ(second->lastPrice, "0.5");
  f.io.run_for(std::chrono::milliseconds(20));
  EXPECT_EQ(f.urls.size(), 1u);

  unsubscribe();
  unsubscribeSecond();
  // Calling the same unsubscribe a second time changes nothing; the count still ends at 0.
  unsubscribeSecond();
  EXPECT_EQ(f.feed.subscriberCount(), 0u);
  f.io.run_for(std::chrono::milliseconds(20));  // the refresh loop ends
  EXPECT_EQ(f.feed.ticker()->lastPrice, "0.5");  // the value stays for the next subscriber
}

TEST(MarketFeed, FailuresKeepTheTickerUntilItIsStaleThenDropIt) {
  FeedFixture f;
  f.answer = [&] { return f.priced(2); };
  // refresh() alone fetches once without any subscriber.
  runToEnd(f.io, f.feed.refresh());
  ASSERT_TRUE(f.feed.ticker());

  int told = 0;
  auto unsubscribe = f.feed.subscribe([&](const std::optional<MarketTicker>&) { ++told; });
  // Reset because subscribe already called back once with the held ticker.
  told = 0;
  // The subscription keeps a refresh timer pending, so run the loop briefly
  // instead of until it has no work.
  auto refresh = [&] {
    boost::asio::co_spawn(f.io, f.feed.refresh(), boost::asio::detached);
    f.io.restart();
    f.io.run_for(std::chrono::milliseconds(20));
  };
  // An HTTP error, an unparsable body and a refused price, each a minute later than the last. The
  // ticker is kept and no subscriber is told, since nothing changed.
  for (HttpResponse failure : {HttpResponse{503, "{}"}, HttpResponse{200, "not json"},
                               HttpResponse{200, R"({"price_usd":0,"updated_ms":1700000000000})"}}) {
    f.answer = [failure] { return failure; };
    f.nowMs += 60'000;
    refresh();
    EXPECT_TRUE(f.feed.ticker());
  }
  EXPECT_EQ(told, 0);

  f.answer = []() -> HttpResponse { throw Error("connection refused"); };
  // After three steps of 60,000 ms, the last success (at the starting clock) is 180,000 ms old.
  // Adding 420,001 makes it 600,001 ms, one past the ten-minute limit, so this failure drops the
  // ticker and subscribers hear it once.
  f.nowMs += 600'001 - 180'000;  // last success now 10 minutes and 1 ms ago
  refresh();
  EXPECT_FALSE(f.feed.ticker());
  EXPECT_EQ(told, 1);
  unsubscribe();
}

TEST(MarketFeed, SkipsAFetchWhileOneIsInFlight) {
  FeedFixture f;
  // The gate keeps the first fetch suspended until it is opened.
  testing::Gate gate(f.io);
  int fetches = 0;
  MarketFeed feed(
      f.io.get_executor(), "u",
      [&](std::string, std::chrono::milliseconds) -> boost::asio::awaitable<HttpResponse> {
        ++fetches;
        co_await gate.wait();
        co_return f.priced(3);
      },
      [&] { return f.nowMs; });
  // Two refreshes are spawned before either runs. The second finds the first in flight and does
  // not fetch, so only one fetch is counted.
  boost::asio::co_spawn(f.io, feed.refresh(), boost::asio::detached);
  boost::asio::co_spawn(f.io, feed.refresh(), boost::asio::detached);
  f.io.run_for(std::chrono::milliseconds(20));
  EXPECT_EQ(fetches, 1);
  gate.open();
  f.io.run_for(std::chrono::milliseconds(20));
  // Once the gate opens, the held fetch completes and sets the ticker.
  EXPECT_EQ(feed.ticker()->lastPrice, "3");
}

}  // namespace
}  // namespace tavro::engine
