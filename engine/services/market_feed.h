// The TVO market price, shared by every screen that shows a fiat value: one
// feed per process that fetches the maker's market endpoint while anyone
// listens, and the fiat formatting of amounts at that price.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/http_client.h"

namespace tavro::engine {

struct MarketTicker {
  std::string lastPrice;      // USD price as plain decimal text
  uint64_t priceInt = 0;      // lastPrice's digits without the point
  int priceScale = 0;         // digits after the point
  std::string changePercent;  // 24-hour change as plain decimal text, or empty
  bool operator==(const MarketTicker&) const = default;
};

inline constexpr std::chrono::milliseconds kMarketFetchTimeout{8000};
inline constexpr std::chrono::milliseconds kMarketRefreshInterval{60000};
inline constexpr int64_t kMarketStaleMs = 600000;
inline constexpr char kMarketPath[] = "/api/v1/market";

// A number as plain decimal text: none unless finite; below 0.000001 in
// magnitude, 18 decimals with trailing zeros (and a trailing point) removed;
// otherwise the shortest text that reads back as the same number. None when
// that text would need an exponent (magnitude 1e21 and above).
std::optional<std::string> plainDecimalText(double value);

// The ticker of a price text of 1-12 digits, an optional point and 1-18
// digits, not zero; none for any other text.
std::optional<MarketTicker> tickerFromPriceText(std::string_view lastPrice);

// The ticker of a market answer read at `nowMs` (Unix milliseconds): none
// ("unusable ticker") unless "updated_ms" is a number at most 600,000 ms in
// the past and "price_usd" a usable price.
std::optional<MarketTicker> tickerFromMarketJson(const nlohmann::json& body, int64_t nowMs);

// `tavi` at the ticker's price: "$1,234.56" for a dollar or more (cut, not
// rounded), "$0.0123" below (4 digits, or 2 beyond the leading zeros up to 8,
// trailing zeros removed), "-" in front for a negative amount, "$0.00" for a
// zero amount or price.
std::string formatUsd(int64_t tavi, const MarketTicker& ticker);

struct ChangePercentText {
  std::string text;       // "+1.5%", "-2%", "0%"
  std::string direction;  // "up", "down" or "flat"
};

// None for an empty text or one that is not a decimal number.
std::optional<ChangePercentText> formatChangePercent(std::string_view changePercent);

// The feed. Subscribing starts it: one fetch at once, then one every
// 60,000 ms while any listener remains; a fetch is skipped while another is
// in flight and is aborted after 8,000 ms. A failed fetch keeps the last
// ticker until its last success is more than 600,000 ms old, then drops it.
// Use on its executor only. Destroying the feed stops it; a fetch still in
// flight then finishes without effect.
class MarketFeed {
 public:
  using Listener = std::function<void(const std::optional<MarketTicker>&)>;
  using WallClock = std::function<int64_t()>;  // Unix milliseconds

  MarketFeed(boost::asio::any_io_executor executor, std::string url, HttpGet get, WallClock now);
  ~MarketFeed();
  MarketFeed(const MarketFeed&) = delete;
  MarketFeed& operator=(const MarketFeed&) = delete;

  // Calls `listener` at once with the current ticker and again on every
  // change; the returned function unsubscribes (calling it twice is harmless).
  std::function<void()> subscribe(Listener listener);

  const std::optional<MarketTicker>& ticker() const;
  size_t subscriberCount() const;

  // One fetch, unless one is in flight; never fails.
  boost::asio::awaitable<void> refresh();

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

// Unix milliseconds from the system clock.
int64_t systemNowMs();

}  // namespace tavro::engine
