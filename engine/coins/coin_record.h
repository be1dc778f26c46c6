// One coin (UTXO) as the engine spends and counts it, and the text that
// names it.
#pragma once

#include <string>

#include "sdk/types.h"

namespace tavro::engine {

using sdk::DaaScore;
using sdk::Tavi;

// The SDK's UTXO entry already carries every member of a coin record, in
// normalised form (absent members decode as 0 / false), and is what
// transaction building takes, so the engine keeps coins as such.
using CoinRecord = sdk::UtxoEntry;

// "<transaction id in lower-case hex>:<index in decimal>".
std::string outpointKey(const sdk::Outpoint& outpoint);
inline std::string outpointKey(const CoinRecord& coin) { return outpointKey(coin.outpoint); }

}  // namespace tavro::engine
