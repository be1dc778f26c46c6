/*
 * Turns the market endpoint's JSON into a MarketTicker held as exact integer digits plus a decimal
 * scale, formats TVO amounts and 24-hour changes from it, and runs the shared refresh loop. A
 * fetch goes through the status check, the JSON parse, tickerFromMarketJson, plainDecimalText and
 * tickerFromPriceText, so the double price becomes text before any arithmetic, and formatUsd then
 * multiplies in 128-bit integers. MarketFeed is a handle over a shared Core that holds the
 * listeners, the ticker and the flags. Its coroutines keep Core alive through shared_from_this, so
 * the handle's destructor only marks Core stopped and cancels the timer.
 */
#include "engine/services/market_feed.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>

#include "sdk/error.h"

namespace tavro::engine {
namespace {

using nlohmann::json;
using u128 = unsigned __int128;

// Only a text with a point loses trailing zeros, so "1200" stays whole, "0.500" becomes "0.5" and
// "3.000" becomes "3".
std::string stripTrailingZeros(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// Builds the digits least significant first by prepending, since std::to_string has no overload
// for unsigned __int128.
std::string decimalText(u128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return digits;
}

// Puts a comma before each digit whose remaining count is a multiple of three: "1234567" gives
// "1,234,567".
std::string groupThousands(const std::string& digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Exact in 128 bits for the scales passed here, which tickerFromPriceText keeps at 18 or fewer.
u128 pow10(int exponent) {
  u128 value = 1;
  for (int i = 0; i < exponent; ++i) value *= 10;
  return value;
}

// Accepts an optional sign, digits with an optional point or a fraction with a leading point, and
// an optional exponent; a lone "." or "+" fails.
bool isDecimalNumberText(std::string_view text) {
  static const std::regex kNumber(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
  return std::regex_match(text.begin(), text.end(), kNumber);
}

}  // namespace

std::optional<std::string> plainDecimalText(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return "0";
  // Fixed notation with 18 decimals, so 5e-7 prints "0.000000500000000000" and ends as
  // "0.0000005".
  if (std::fabs(value) < 0.000001) {
    char fixed[64];
    std::snprintf(fixed, sizeof fixed, "%.18f", value);
    return stripTrailingZeros(fixed);
  }
  char scientific[64];
  // Gives the shortest round-trip form, e.g. 1234.5 becomes "1.2345e+03"; the mantissa digits and
  // the exponent are then placed by hand.
  auto [end, ec] = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  if (ec != std::errc()) return std::nullopt;
  std::string_view text(scientific, static_cast<size_t>(end - scientific));
  bool negative = text.starts_with("-");
  if (negative) text.remove_prefix(1);
  size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = std::stoi(std::string(text.substr(e + 1)));
  // Exponent 21 and above would need 22 or more digits before the point, so such a value is
  // refused.
  if (exponent >= 21) return std::nullopt;
  int point = exponent + 1;  // digits before the decimal point
  std::string plain;
  // 0.00123 is "1.23e-03": point -2 gives "0." plus two zeros plus "123". 1234.5 has point 4 and
  // splits "12345" into "1234.5". 5e20 pads "5" with 20 zeros.
  if (point <= 0) {
    plain = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    plain = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    plain = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  }
  return negative ? "-" + plain : plain;
}

std::optional<MarketTicker> tickerFromPriceText(std::string_view lastPrice) {
  // At most 30 digits in all, so the u128 accumulation below cannot overflow. "0.05" gives
  // priceInt 5 and priceScale 2.
  static const std::regex kPrice(R"(\d{1,12}(\.\d{1,18})?)");
  if (!std::regex_match(lastPrice.begin(), lastPrice.end(), kPrice)) return std::nullopt;
  size_t point = lastPrice.find('.');
  MarketTicker ticker;
  ticker.lastPrice = std::string(lastPrice);
  ticker.priceScale = point == std::string_view::npos ? 0 : static_cast<int>(lastPrice.size() - point - 1);
  u128 digits = 0;
  for (char c : lastPrice) {
    if (c == '.') continue;
    digits = digits * 10 + static_cast<unsigned>(c - '0');
  }
  // A zero price such as "0.00" is refused, and so is one whose digits exceed 64 bits.
  if (digits == 0 || digits > UINT64_MAX) return std::nullopt;
  ticker.priceInt = static_cast<uint64_t>(digits);
  return ticker;
}

std::optional<MarketTicker> tickerFromMarketJson(const json& body, int64_t nowMs) {
  if (!body.is_object()) return std::nullopt;
  auto updated = body.find("updated_ms");
  if (updated == body.end() || !updated->is_number()) return std::nullopt;
  double updatedMs = updated->get<double>();
  // Only an updated_ms more than kMarketStaleMs before nowMs is refused; one in the future passes.
  if (!std::isfinite(updatedMs) || static_cast<double>(nowMs) - updatedMs > static_cast<double>(kMarketStaleMs)) {
    return std::nullopt;
  }
  auto price = body.find("price_usd");
  if (price == body.end() || !price->is_number()) return std::nullopt;
  std::optional<std::string> priceText = plainDecimalText(price->get<double>());
  if (!priceText) return std::nullopt;
  std::optional<MarketTicker> ticker = tickerFromPriceText(*priceText);
  if (!ticker) return std::nullopt;
  auto change = body.find("change_24h_pct");
  if (change != body.end() && change->is_number()) {
    // A change with no plain text (not finite, or 1e21 and above) becomes empty instead of failing
    // the ticker.
    ticker->changePercent = plainDecimalText(change->get<double>()).value_or("");
  }
  return ticker;
}

std::string formatUsd(int64_t tavi, const MarketTicker& ticker) {
  if (tavi == 0 || ticker.priceInt == 0) return "$0.00";
  bool negative = tavi < 0;
  // Negating tavi+1 and then adding 1 keeps INT64_MIN from overflowing int64.
  u128 magnitude = negative ? static_cast<u128>(-(tavi + 1)) + 1 : static_cast<u128>(tavi);
  // 150,000,000 tavi at "1.25" (125, scale 2) gives 187,500,000, so whole is 1, frac is "87500000"
  // and the result is "$1.87". The product stays below about 9.2e18 × 1.8e19, which fits in 128
  // bits.
  u128 value = magnitude * ticker.priceInt / pow10(ticker.priceScale);  // units of 1e-8 USD
  u128 whole = value / 100'000'000;
  std::string frac = decimalText(value % 100'000'000);
  frac.insert(frac.begin(), 8 - frac.size(), '0');
  std::string sign = negative ? "-" : "";
  if (whole >= 1) return sign + "$" + groupThousands(decimalText(whole)) + "." + frac.substr(0, 2);
  std::string shown = frac.substr(0, 4);
  // A value of 1234 gives frac "00001234": 4 zeros, so 6 digits are kept and the result is
  // "$0.000012". A value of 42 keeps all 8 digits, "$0.00000042". A value of 123,456 gives "0012",
  // "$0.0012". A nonzero amount whose value is 0 ends as "$0.00".
  if (frac.starts_with("0000")) {
    size_t zeros = frac.find_first_not_of('0');
    shown = frac.substr(0, std::min<size_t>(zeros == std::string::npos ? 8 : zeros + 2, 8));
  }
  while (!shown.empty() && shown.back() == '0') shown.pop_back();
  if (shown.empty()) shown = "00";
  return sign + "$0." + shown;
}

std::optional<ChangePercentText> formatChangePercent(std::string_view changePercent) {
  if (changePercent.empty() || !isDecimalNumberText(changePercent)) return std::nullopt;
  double value = std::strtod(std::string(changePercent).c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  // A text that is already signed keeps its sign; only an unsigned one gets "+", so "1.5" gives
  // "+1.5%" up and "0" gives "0%" flat.
  bool signed_ = changePercent.starts_with("+") || changePercent.starts_with("-");
  std::string text = (signed_ || value == 0 ? "" : "+") + std::string(changePercent) + "%";
  return ChangePercentText{std::move(text), value > 0 ? "up" : value < 0 ? "down" : "flat"};
}

int64_t systemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct MarketFeed::Core : std::enable_shared_from_this<Core> {
  Core(boost::asio::any_io_executor executor, std::string url, HttpGet get, WallClock now)
      : executor(executor), url(std::move(url)), get(std::move(get)), now(std::move(now)), timer(executor) {}

  boost::asio::any_io_executor executor;
  std::string url;
  HttpGet get;
  WallClock now;
  boost::asio::steady_timer timer;
  std::map<uint64_t, Listener> listeners;
  uint64_t nextListenerId = 0;
  std::optional<MarketTicker> ticker;
  std::optional<int64_t> lastSuccessMs;
  bool inFlight = false;
  bool running = false;  // the refresh loop is active
  bool stopped = false;  // the feed was destroyed

  void tell() {
    // Copy: a listener may unsubscribe while being told.
    std::map<uint64_t, Listener> snapshot = listeners;
    for (auto& [id, listener] : snapshot) {
      // Skips a listener that an earlier listener removed during this round.
      if (listeners.count(id)) listener(ticker);
    }
  }

  boost::asio::awaitable<void> fetchOnce() {
    // The inFlight guard turns a refresh() made during the loop's fetch into a no-op instead of a
    // second request.
    if (inFlight || stopped) co_return;
    inFlight = true;
    // Holds Core across the await, so destroying the feed cannot free it mid-fetch.
    auto self = shared_from_this();
    std::optional<MarketTicker> fresh;
    try {
      HttpResponse response = co_await get(url, kMarketFetchTimeout);
      if (response.status < 200 || response.status > 299) throw Error("market " + std::to_string(response.status));
      json body = json::parse(response.body);
      fresh = tickerFromMarketJson(body, now());
      if (!fresh) throw Error("unusable ticker");
    } catch (const std::exception&) {
      // Every failure (transport, non-2xx status, parse, stale answer or bad price) ends as an
      // empty result.
      fresh.reset();
    }
    inFlight = false;
    // Once the destructor has set stopped, the result is dropped and no listener is called.
    if (stopped) co_return;
    if (fresh) {
      lastSuccessMs = now();
      // Listeners hear only real changes, judged by MarketTicker's member-wise ==.
      bool changed = ticker != fresh;
      ticker = std::move(fresh);
      if (changed) tell();
    } else if (ticker && (!lastSuccessMs || now() - *lastSuccessMs > kMarketStaleMs)) {
      ticker.reset();
      tell();
    }
  }

  boost::asio::awaitable<void> loop() {
    auto self = shared_from_this();
    while (!stopped && !listeners.empty()) {
      co_await fetchOnce();
      if (stopped || listeners.empty()) break;
      timer.expires_after(kMarketRefreshInterval);
      boost::system::error_code ec;
      // The error is ignored: a cancel from the destructor or from the last unsubscribe only wakes
      // the loop so it re-checks its condition.
      co_await timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    }
    // Cleared so that the next subscribe can spawn a fresh loop.
    running = false;
  }

  void start() {
    if (running || stopped) return;
    running = true;
    boost::asio::co_spawn(executor, loop(), boost::asio::detached);
  }
};

MarketFeed::MarketFeed(boost::asio::any_io_executor executor, std::string url, HttpGet get, WallClock now)
    : core_(std::make_shared<Core>(executor, std::move(url), std::move(get), std::move(now))) {}

MarketFeed::~MarketFeed() {
  core_->stopped = true;
  core_->listeners.clear();
  core_->timer.cancel();
}

std::function<void()> MarketFeed::subscribe(Listener listener) {
  uint64_t id = core_->nextListenerId++;
  core_->listeners.emplace(id, std::move(listener));
  // The new listener hears the current ticker synchronously, before the loop starts or fetches.
  core_->listeners.at(id)(core_->ticker);
  core_->start();
  // Captures a weak pointer, so the unsubscriber may outlive the feed; erase returning zero makes
  // a second call do nothing.
  return [weak = std::weak_ptr<Core>(core_), id] {
    auto core = weak.lock();
    if (!core || !core->listeners.erase(id)) return;
    // Cancelling the timer lets the loop see the empty map and end instead of sleeping out the
    // interval.
    if (core->listeners.empty()) core->timer.cancel();
  };
}

const std::optional<MarketTicker>& MarketFeed::ticker() const { return core_->ticker; }

size_t MarketFeed::subscriberCount() const { return core_->listeners.size(); }

boost::asio::awaitable<void> MarketFeed::refresh() {
  // Copies the shared pointer so Core survives the await even if the MarketFeed is destroyed
  // meanwhile.
  auto core = core_;
  co_await core->fetchOnce();
}

}  // namespace tavro::engine
