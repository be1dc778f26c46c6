/*
 * Formats numbers for prompt text: grouped integers, fixed decimals, significant digits and the
 * shortest text that reads back exactly. Every non-finite double comes out as "0".
 * significantDigits reads the exponent from snprintf's scientific output and falls back on
 * fixedDecimals for the fixed form.
 */
#include "chat/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavro::chat {

std::string groupDigits(int64_t value) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps the magnitude of INT64_MIN, 9223372036854775808, which
  // the signed type cannot hold.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it. For 1234567 (7
    // digits) that is before indexes 1 and 4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return negative ? "-" + out : out;
}

std::string fixedDecimals(double value, int decimals) {
  if (!std::isfinite(value)) return "0";
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string significantDigits(double value, int digits) {
  if (!std::isfinite(value)) return "0";
  // Zero has no exponent to read, so it is written directly: with 3 digits it gives "0.00".
  if (value == 0) return digits > 1 ? "0." + std::string(static_cast<size_t>(digits - 1), '0') : "0";
  char scientific[64];
  std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
  const char* e = std::strchr(scientific, 'e');
  const int exponent = std::atoi(e + 1);
  // For 1234 with 3 digits, "1.23e+03" has exponent 3, so the result is "1.23e+3". For 0.0542 with
  // 2 digits, the exponent is -2, so fixedDecimals(0.0542, 3) gives "0.054".
  if (exponent < -6 || exponent >= digits) {
    std::string mantissa(scientific, static_cast<size_t>(e - scientific));
    return mantissa + "e" + (exponent >= 0 ? "+" : "-") + std::to_string(std::abs(exponent));
  }
  return fixedDecimals(value, digits - 1 - exponent);
}

std::string plainNumber(double value) {
  if (!std::isfinite(value)) return "0";
  char text[400];
  const double magnitude = std::fabs(value);
  // Magnitudes from 1e-6 up to but not including 1e21 are written in fixed form, and the rest in
  // scientific form. to_chars without a precision gives the shortest text that round-trips.
  const bool fixed = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
  auto result = std::to_chars(text, text + sizeof text, value,
                              fixed ? std::chars_format::fixed : std::chars_format::scientific);
  std::string out(text, result.ptr);
  // Exponents as "e+21" / "e-7", without leading zeros.
  if (size_t e = out.find('e'); e != std::string::npos) {
    const char sign = out[e + 1];
    size_t digits = e + 2;
    while (digits + 1 < out.size() && out[digits] == '0') ++digits;
    out = out.substr(0, e) + "e" + sign + out.substr(digits);
  }
  return out;
}

}  // namespace tavro::chat
