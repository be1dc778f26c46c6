// Which coins are old enough to spend, and how the asked-for maturity grows
// when the node refuses inputs as too young.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/coins/coin_record.h"

namespace tavro::engine {

inline constexpr DaaScore COINBASE_MATURITY = 1000;
inline constexpr DaaScore USER_TX_MATURITY = 16;
inline constexpr DaaScore MAX_ADAPTIVE_MATURITY = 4096;
inline constexpr DaaScore MAX_ADAPTIVE_COINBASE_MATURITY = 16384;

struct MaturityRule {
  DaaScore coinbaseMaturity = COINBASE_MATURITY;
  DaaScore userTxMaturity = USER_TX_MATURITY;
};

// Whether `coin` may be spent at the node's DAA score `daa`. Its age is the
// signed difference daa - blockDaaScore, so a coin from a later block is
// never mature. Mining rewards need coinbaseMaturity; other coins need
// userTxMaturity only when `strict`.
bool isMature(const CoinRecord& coin, DaaScore daa, const MaturityRule& rule, bool strict);

// The spendable coins, largest amount first; equal amounts keep their order.
// An unknown `daa` keeps every coin (the strict caller refuses that case
// before calling).
std::vector<CoinRecord> spendableCoins(std::vector<CoinRecord> coins, std::optional<DaaScore> daa,
                                       const MaturityRule& rule, bool strict);

// Raises the maturity a rejection is about: coinbaseMaturity when the
// message mentions "coinbase" (any case), userTxMaturity otherwise. Doubles
// it, capped at its bound; false when it already was at the bound.
bool escalateMaturity(MaturityRule& rule, std::string_view rejection);

// True when the node's message says inputs were too young: it contains, in
// any case, "sequence lock", "immature", "maturity", or "not" followed
// within 12 characters on the same line by "mature".
bool isMaturityRejection(std::string_view message);

}  // namespace tavro::engine
