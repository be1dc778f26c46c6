#include "engine/coins/maturity.h"

#include <algorithm>
#include <cctype>

namespace tavro::engine {
namespace {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Doubles `value` up to `bound`; false when it already was at the bound.
bool doubleUpTo(DaaScore& value, DaaScore bound) {
  if (value >= bound) return false;
  value = std::min(value * 2, bound);
  return true;
}

// "not" followed by "mature" with at most 12 characters between them, none
// of them a line break ("not yet mature", "is not mature").
bool saysNotMature(std::string_view lower) {
  constexpr size_t kMaxGap = 12;
  for (size_t at = lower.find("not"); at != std::string_view::npos; at = lower.find("not", at + 1)) {
    size_t gapStart = at + 3;
    for (size_t gap = 0; gap <= kMaxGap && gapStart + gap < lower.size(); ++gap) {
      if (lower.compare(gapStart + gap, 6, "mature") == 0) return true;
      char c = lower[gapStart + gap];
      if (c == '\n' || c == '\r') break;
    }
  }
  return false;
}

}  // namespace

bool isMature(const CoinRecord& coin, DaaScore daa, const MaturityRule& rule, bool strict) {
  if (!coin.isCoinbase && !strict) return true;
  const DaaScore needed = coin.isCoinbase ? rule.coinbaseMaturity : rule.userTxMaturity;
  // The age is signed: a coin from a block past `daa` is younger than any
  // maturity.
  return daa >= coin.blockDaaScore && daa - coin.blockDaaScore >= needed;
}

std::vector<CoinRecord> spendableCoins(std::vector<CoinRecord> coins, std::optional<DaaScore> daa,
                                       const MaturityRule& rule, bool strict) {
  if (daa) {
    std::erase_if(coins, [&](const CoinRecord& coin) { return !isMature(coin, *daa, rule, strict); });
  }
  std::stable_sort(coins.begin(), coins.end(),
                   [](const CoinRecord& a, const CoinRecord& b) { return a.amount > b.amount; });
  return coins;
}

bool escalateMaturity(MaturityRule& rule, std::string_view rejection) {
  if (lowerCase(rejection).find("coinbase") != std::string::npos) {
    return doubleUpTo(rule.coinbaseMaturity, MAX_ADAPTIVE_COINBASE_MATURITY);
  }
  return doubleUpTo(rule.userTxMaturity, MAX_ADAPTIVE_MATURITY);
}

bool isMaturityRejection(std::string_view message) {
  const std::string lower = lowerCase(message);
  return lower.find("sequence lock") != std::string::npos || lower.find("immature") != std::string::npos ||
         lower.find("maturity") != std::string::npos || saysNotMature(lower);
}

}  // namespace tavro::engine
