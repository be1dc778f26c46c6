// The node's acceptance rules for a submitted transaction. Each refusal is a
// tavro::Error whose text names the reason, as a node would report it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "devnet/hash_keys.h"
#include "devnet/utxo_index.h"
#include "sdk/transaction.h"
#include "sdk/types.h"

namespace tavro::devnet {

struct ValidationRules {
  std::string addressPrefix = "tavrodev";
  uint64_t coinbaseMaturity = 1000;  // DAA age before a coinbase output is spendable
  uint64_t userTxMaturity = 0;       // DAA age before any other output is spendable
};

// Largest payload per subnetwork: native transfers carry none; inference
// requests and responses carry up to a sealed envelope's 65,536 bytes.
inline constexpr size_t kMaxAiPayloadBytes = 65'536;

// Outpoints spent by transactions already in the mempool, with the spender.
using MempoolSpends = std::unordered_map<sdk::Outpoint, sdk::Hash32, OutpointHasher>;

struct ValidatedTransaction {
  sdk::Transaction tx;  // inputs carry the spent coins as the UTXO set has them
  sdk::Hash32 id{};
  sdk::Tavi fee = 0;
  uint64_t mass = 0;
};

// Checks, cheapest first: shape (inputs, outputs, values, subnetwork,
// payload size, duplicate inputs), inputs unspent in the UTXO set and not
// spent by the mempool, maturity at `virtualDaaScore`, amounts, mass and
// storage mass (at most 100,000), fee (at least the network minimum and the
// mass fee), the SDK's relay rules (sdk/relay_rules.h, which also require
// sigOpCount 1 on public-key inputs), then every signature. The coins a sender attached to its inputs
// are ignored; the UTXO set's are used.
ValidatedTransaction validateTransaction(sdk::Transaction tx, const UtxoIndex& utxos,
                                         const MempoolSpends& mempoolSpends,
                                         uint64_t virtualDaaScore, const ValidationRules& rules);

}  // namespace tavro::devnet
