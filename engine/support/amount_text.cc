/*
 * Turns tavi amounts into TVO decimal text and reads what the user typed back into tavi.
 * Formatting splits an amount by kTaviPerTvo into a whole part and a fraction. fractionText pads
 * the fraction to kTvoDecimals digits, cuts it and strips trailing zeros, and signedText joins the
 * sign, the whole part and the fraction. To parse, parseAmountText drops white space, underscores
 * and apostrophes, accepts commas only when isGroupedNumber approves them, and removes those
 * commas. It then hands the rest to corvaToTavi, which trims ASCII white space, leaves the reading
 * to sdk::corvaToTavi and throws kInvalidAmount when that gives nothing.
 */
#include "engine/support/amount_text.h"

#include <array>

#include "engine/support/messages.h"
#include "sdk/amount.h"
#include "sdk/error.h"

namespace tavro::engine {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The 8-digit fraction of `amount` cut to `digits` and without trailing
// zeros; empty when nothing is left.
std::string fractionText(Tavi amount, size_t digits) {
  // to_string drops leading zeros, so the insert restores them: with 8 decimals an amount of 1
  // gives "1", which becomes "00000001".
  std::string fraction = std::to_string(amount % sdk::kTaviPerTvo);
  fraction.insert(0, sdk::kTvoDecimals - fraction.size(), '0');
  // Cuts without rounding: 99999 pads to "00099999", resize(4) leaves "0009", and nothing is
  // stripped.
  fraction.resize(digits);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction;
}

std::string signedText(bool negative, std::string whole, const std::string& fraction) {
  std::string text = negative ? "-" : "";
  text += whole;
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

// The length of the UTF-8 white-space character at `at` (the characters
// JavaScript's \s matches), or 0.
size_t whiteSpaceLength(std::string_view text, size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  // ASCII space and the one-byte controls tab through carriage return (\t, \n, \v, \f, \r).
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  static constexpr std::array<std::string_view, 19> kWide = {
      "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
      "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000", "\ufeff"};
  // Each entry is compared as its UTF-8 bytes; substr stops at the end of the text, so a partial
  // sequence there never matches.
  for (std::string_view space : kWide) {
    if (text.substr(at, space.size()) == space) return space.size();
  }
  return 0;
}

std::string withoutSeparators(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (size_t skip = whiteSpaceLength(text, at)) {
      at += skip;
    } else {
      // Everything else is kept, commas and dots included, for the checks that follow: "1 000'5"
      // becomes "10005".
      if (text[at] != '_' && text[at] != '\'') kept += text[at];
      ++at;
    }
  }
  return kept;
}

// One to three digits, then one or more ",ddd" groups, then optionally "."
// and one or more digits.
bool isGroupedNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && isDigit(text[at])) ++at;
  // The first group has one to three digits, so "1234,567" and ",123" fail here.
  if (at < 1 || at > 3) return false;
  size_t groups = 0;
  while (at < text.size() && text[at] == ',') {
    // Each group is a comma and exactly three digits. "1,23" fails the length check, and "1,2345"
    // passes the group but then fails below at "5".
    if (at + 4 > text.size() || !isDigit(text[at + 1]) || !isDigit(text[at + 2]) || !isDigit(text[at + 3])) {
      return false;
    }
    at += 4;
    ++groups;
  }
  if (groups == 0) return false;
  if (at == text.size()) return true;
  // A trailing dot fails ("1,000."), while "1,000.25" passes.
  if (text[at] != '.' || at + 1 == text.size()) return false;
  for (++at; at < text.size(); ++at) {
    if (!isDigit(text[at])) return false;
  }
  return true;
}

}  // namespace

std::string formatTavi(Tavi amount, bool negative) {
  return signedText(negative, std::to_string(amount / sdk::kTaviPerTvo), fractionText(amount, sdk::kTvoDecimals));
}

std::string groupThousands(std::string_view text) {
  // With no dot, find gives npos, so substr keeps the whole text and nothing is appended
  // afterwards.
  const size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string grouped;
  grouped.reserve(text.size() + whole.size() / 3);
  // The sign stays out of the digit count, so "-123" does not become "-,123".
  if (whole.starts_with('-')) {
    grouped += '-';
    whole.remove_prefix(1);
  }
  for (size_t i = 0; i < whole.size(); ++i) {
    // A comma goes before digit i when the digits left are a multiple of three: for "1234567" that
    // is at i=1 (6 left) and i=4 (3 left), giving "1,234,567".
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  if (dot != std::string_view::npos) grouped += text.substr(dot);
  return grouped;
}

std::string formatTaviShort(Tavi amount, bool negative) {
  return signedText(negative, groupThousands(std::to_string(amount / sdk::kTaviPerTvo)), fractionText(amount, 4));
}

Tavi corvaToTavi(std::string_view text) {
  constexpr std::string_view kTrimmed = " \t\n\r\f\v";
  const size_t first = text.find_first_not_of(kTrimmed);
  const std::string_view trimmed =
      first == std::string_view::npos ? std::string_view{} : text.substr(first, text.find_last_not_of(kTrimmed) - first + 1);
  if (std::optional<Tavi> tavi = sdk::corvaToTavi(trimmed)) return *tavi;
  throw EngineError(kInvalidAmount);
}

Tavi parseAmountText(std::string_view text) {
  std::string value = withoutSeparators(text);
  // A field holding only separators, such as "  _ ", ends here.
  if (value.empty()) throw EngineError(kEnterAmount);
  // "12,5" fails the grouping check and throws kCommaAmount; "1,000" turns into "1000".
  if (value.find(',') != std::string::npos) {
    if (!isGroupedNumber(value)) throw EngineError(kCommaAmount);
    std::erase(value, ',');
  }
  return corvaToTavi(value);
}

}  // namespace tavro::engine
