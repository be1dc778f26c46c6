/*
 * Stores the auto-lock minutes as decimal text under one key of the key-value store and reads them
 * back. Loading never fails: a store error, a missing record, or text that parseNumberText rejects
 * or reads as non-finite all give the default, and any other number is floored and clamped. Saving
 * applies the same floor and clamp, so text written by save reads back as the same minutes.
 */
#include "engine/session/auto_lock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/store/key_value_store.h"
#include "engine/support/messages.h"
#include "sdk/error.h"

namespace tavro::engine {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Callers rule out NaN first; infinities clamp to the ends. 2.9 gives 2, -3.5 floors to -4 and
// then gives 0, and 5000 gives 1440.
int clampMinutes(double minutes) {
  double floored = std::floor(minutes);
  return static_cast<int>(std::clamp(floored, 0.0, static_cast<double>(kMaxAutoLockMinutes)));
}

}  // namespace

std::optional<double> parseNumberText(std::string_view text) {
  text = trim(text);
  if (text.empty()) return 0.0;
  bool negative = false;
  std::string_view body = text;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // Only the exact, case-sensitive "Infinity" is accepted; the scan below refuses "inf" and "nan",
  // which from_chars would otherwise read.
  if (body == "Infinity") {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  // digits [ "." digits ] [ (e|E) [sign] digits ], with digits on at least
  // one side of the point.
  size_t i = 0;
  size_t intDigits = 0, fracDigits = 0;
  while (i < body.size() && isDigit(body[i])) ++i, ++intDigits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && isDigit(body[i])) ++i, ++fracDigits;
  }
  // "." alone is refused, while ".5" and "5." are accepted.
  if (intDigits + fracDigits == 0) return std::nullopt;
  bool negativeExponent = false;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) negativeExponent = body[i++] == '-';
    size_t expDigits = 0;
    while (i < body.size() && isDigit(body[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  // Trailing text such as "12px" is refused, and so is hex such as "0x10", whose scan stops at the
  // 'x'.
  if (i != body.size()) return std::nullopt;

  double value = 0;
  // The sign was already stripped, since from_chars does not accept a leading '+'.
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // "1e400" gives infinity and "1e-400" gives 0.0, instead of failing.
  if (ec == std::errc::result_out_of_range) {
    value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  // "-0" gives -0.0, which clampMinutes turns into 0.
  return negative ? -value : value;
}

int loadAutoLockMinutes(KeyValueStore& store) {
  std::optional<std::string> stored;
  try {
    stored = store.get(kAutoLockMinutesKey);
  } catch (const std::exception&) {
    // Unreadable now: the default applies and the record stays as it is.
  }
  if (!stored) return kDefaultAutoLockMinutes;
  std::optional<double> number = parseNumberText(*stored);
  // "Infinity" gives the default of 5, not 1440.
  if (!number || !std::isfinite(*number)) return kDefaultAutoLockMinutes;
  return clampMinutes(*number);
}

void saveAutoLockMinutes(KeyValueStore& store, double minutes) {
  if (std::isnan(minutes)) throw EngineError(kAutoLockNotANumber);
  // to_string of an int gives plain digits, which parseNumberText reads back exactly.
  store.set(kAutoLockMinutesKey, std::to_string(clampMinutes(minutes)));
}

}  // namespace tavro::engine
