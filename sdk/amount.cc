/*
 * Parses unsigned decimal texts into 64-bit values, refusing anything but digits and any overflow.
 * corvaToTavi scales a TVO amount by reading its whole digits, then exactly eight fraction digits,
 * as one integer.
 */
#include "sdk/amount.h"

#include <limits>

namespace tavro::sdk {
namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// value * 10 + digit, or false on overflow.
bool appendDigit(uint64_t& value, char digit) {
  const uint64_t d = static_cast<uint64_t>(digit - '0');
  // The check comes before multiplying. 1844674407370955161 can take 5 to reach the 64-bit
  // maximum, but with 6 it exceeds (max - 6) / 10 and fails.
  if (value > (kMax - d) / 10) return false;
  value = value * 10 + d;
  return true;
}

}  // namespace

std::optional<uint64_t> parseDecimalU64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (!isDigit(c) || !appendDigit(value, c)) return std::nullopt;
  }
  return value;
}

std::optional<Tavi> corvaToTavi(std::string_view text) {
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  // ".5" and "5." read as 0.5 and 5; a lone "." is no amount.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (fraction.size() > static_cast<size_t>(kTvoDecimals)) return std::nullopt;

  uint64_t tavi = 0;
  for (char c : whole) {
    if (!isDigit(c) || !appendDigit(tavi, c)) return std::nullopt;
  }
  // Short fractions are padded with '0', so "0.5" reads 0 then 50000000, giving 50000000 tavi. A
  // second '.' lands in fraction and fails the digit check.
  for (int i = 0; i < kTvoDecimals; ++i) {
    const char c = i < static_cast<int>(fraction.size()) ? fraction[i] : '0';
    if (!isDigit(c) || !appendDigit(tavi, c)) return std::nullopt;
  }
  return tavi;
}

}  // namespace tavro::sdk
