// Signing transactions and hashes with Schnorr keys, and checking the
// signatures of a transaction.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sdk/keys.h"
#include "sdk/transaction.h"

namespace tavro::sdk {

// A signed copy of `tx`. Every input whose spent coin is locked by a
// pay-to-public-key script of one of `keys` gets a SIGHASH_ALL signature
// script; other inputs are left as they are. `keys` may hold many keys no
// input needs: they are looked up by x-only public key in a hash map, so the
// cost is one map entry per offered key plus one signature per matched input.
// With `verify`, each new signature is verified before returning and a
// failure throws. Throws tavro::Error when an input has no spent coin
// attached.
Transaction signTransaction(const Transaction& tx, std::span<const PrivateKey> keys, bool verify);

// The same with keys as 64-hex texts. Parsing a key text computes its public
// key, so prefer the PrivateKey form when the keys are already at hand.
// Throws tavro::Error on a key text that is not a private key.
Transaction signTransaction(const Transaction& tx, std::span<const std::string> keyHexes, bool verify);

// The signature of a 32-byte hash (64 hex characters, either case) as
// 132 lower-case hex characters: 0x41 ‖ 64-byte BIP-340 signature ‖ 0x01.
// Throws tavro::Error on a hash text of another form.
std::string signScriptHash(std::string_view hashHex64, const PrivateKey& key);

// Why the signatures of `tx` do not hold, or nothing when every input is
// signed correctly. Each input must carry its spent coin, that coin must be
// locked by a pay-to-public-key script, and its signature script must hold a
// valid SIGHASH_ALL signature by that key.
std::optional<std::string> signatureFault(const Transaction& tx);

// True when signatureFault(tx) finds nothing.
bool verifyTransactionSignatures(const Transaction& tx);

}  // namespace tavro::sdk
