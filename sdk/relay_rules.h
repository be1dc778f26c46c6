// The rules a node applies before it accepts a transaction into its mempool,
// apart from signatures (sdk/signing.h: signatureFault) and the lookup of the
// spent coins in its UTXO set, which are the node's own.
#pragma once

#include <optional>
#include <string>

#include "sdk/transaction.h"
#include "sdk/types.h"

namespace tavro::sdk {

// A coinbase output is spendable once the virtual DAA score reaches its
// blockDaaScore + 1000.
inline constexpr DaaScore kCoinbaseMaturity = 1000;

// True when `coin` may be spent at `virtualDaaScore`: a coinbase coin needs
// blockDaaScore + kCoinbaseMaturity, any other coin blockDaaScore +
// `ordinaryMaturity` (a node setting, 0 by default).
bool isMature(const UtxoEntry& coin, DaaScore virtualDaaScore, DaaScore ordinaryMaturity = 0);

// The first rule `tx` breaks, as the node's rejection text, or nothing when
// it keeps them all. Every input must carry its spent coin (the node attaches
// them from its UTXO set). Rules, in this order: at least one input and one
// output; no coin spent twice; no output of value 0; input and output sums
// within 64 bits and outputs not above inputs; sigOpCount 1 on every input
// spending a public-key coin; the payload allowed on the subnetwork (native:
// empty; AI request and response: any size the mass allows; other
// subnetworks are not accepted); mass at most kMaxStandardMass; fee at least
// the mass fee and at least kNetworkMinimumFee.
std::optional<std::string> relayRuleViolation(const Transaction& tx);

}  // namespace tavro::sdk
