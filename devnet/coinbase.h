// Coinbase transactions: the first transaction of every block, paying the
// block reward. Their payload is
//   blue score u64 · subsidy u64 · script version u16 · script length u8 ·
//   script · extra data
// and the extra data, from byte 19 + script length, carries the paying
// miner's tags as text: "/tavro-devnet/escrow:{key hex}/ai:cap:{id,id,...}".
// Blocks mined beside each other, or on a side branch, add a variant
// ("/lane:2", "/side:7") after "/tavro-devnet" so that their coinbases,
// paying the same payee at the same blue score, stay distinct transactions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/transaction.h"
#include "sdk/types.h"

namespace tavro::devnet {

// Coinbase transactions live on their own subnetwork: 0x01 then 19 zeros.
inline constexpr sdk::SubnetworkId kCoinbaseSubnetworkId{0x01};

struct CoinbaseTags {
  std::string variant;                    // e.g. "lane:2"; empty for an ordinary block
  std::string escrowKeyHex;               // 64 hex; empty: no escrow tag
  std::vector<std::string> modelIdsHex;   // 64 hex each; empty: no capability tag
};

// The extra-data text of the tags above, e.g.
// "/tavro-devnet/escrow:ab…/ai:cap:bd…,fa…".
std::string coinbaseExtraData(const CoinbaseTags& tags);

// The coinbase of a block at `blueScore` paying `reward` to `payee`.
sdk::Transaction makeCoinbase(uint64_t blueScore, sdk::Tavi reward,
                              const sdk::ScriptPublicKey& payee, const CoinbaseTags& tags);

bool isCoinbaseTransaction(const sdk::Transaction& tx);

}  // namespace tavro::devnet
