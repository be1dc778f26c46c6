/*
 * Signs the inputs of a copy of a transaction with Schnorr keys, and checks existing signatures,
 * both over the SIGHASH_ALL message that SignatureHasher builds. Signing puts the offered keys in
 * a map by x-only public key, then walks the inputs in order and looks up the pay-to-public-key
 * owner of each spent coin in that map. Checking walks the same inputs and reports the first fault
 * it meets. One hasher is built per call, so its aggregates are shared by every input it hashes.
 */
#include "sdk/signing.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/schnorr.h"
#include "sdk/script.h"
#include "sdk/sighash.h"

namespace tavro::sdk {
namespace {

// x-only keys are uniformly distributed, so any 8 of their bytes hash well.
struct XOnlyKeyHash {
  // Uses the first sizeof(size_t) bytes of the key, copied as they lie in memory, as the hash
  // value.
  size_t operator()(const XOnlyPublicKey& key) const {
    size_t h;
    std::memcpy(&h, key.data(), sizeof h);
    return h;
  }
};

std::string inputLabel(size_t index) { return "Input " + std::to_string(index); }

}  // namespace

Transaction signTransaction(const Transaction& tx, std::span<const PrivateKey> keys, bool verify) {
  std::unordered_map<XOnlyPublicKey, const PrivateKey*, XOnlyKeyHash> byPublicKey;
  byPublicKey.reserve(keys.size());
  // emplace keeps the first entry, so when two offered keys share a public key the earlier one
  // signs. The map holds pointers into `keys`, which stay valid for the whole call.
  for (const PrivateKey& key : keys) byPublicKey.emplace(key.xOnlyPublicKey(), &key);

  Transaction signedTx = tx;
  // The hasher refers to the copy, not to `tx`. Writing signature scripts below leaves its
  // aggregates valid because those scripts are not hashed.
  const SignatureHasher hasher(signedTx);
  for (size_t i = 0; i < signedTx.inputs.size(); ++i) {
    TransactionInput& in = signedTx.inputs[i];
    // A missing coin stops the whole call, even for an input that no offered key could sign,
    // because the owner is read from the coin.
    if (!in.utxo) throw Error(inputLabel(i) + " has no spent coin attached, so it cannot be signed");
    const std::optional<XOnlyPublicKey> owner = payToPublicKeyOf(in.utxo->scriptPublicKey);
    // Inputs that are not pay-to-public-key, or whose key was not offered, keep whatever signature
    // script they already had.
    if (!owner) continue;
    const auto match = byPublicKey.find(*owner);
    if (match == byPublicKey.end()) continue;

    const Hash32 message = hasher.hash(i, kSigHashAll);
    const SchnorrSignature signature = schnorrSign(*match->second, message);
    if (verify && !schnorrVerify(*owner, message, signature)) {
      throw Error("Signature verification failed for input " + std::to_string(i));
    }
    in.signatureScript = signatureScript(signature, kSigHashAll);
  }
  return signedTx;
}

Transaction signTransaction(const Transaction& tx, std::span<const std::string> keyHexes, bool verify) {
  std::vector<PrivateKey> keys;
  keys.reserve(keyHexes.size());
  // Each text becomes a PrivateKey. The vector lives until the inner call returns, and that call
  // holds pointers into it.
  for (const std::string& hex : keyHexes) keys.emplace_back(hex);
  return signTransaction(tx, keys, verify);
}

std::string signScriptHash(std::string_view hashHex64, const PrivateKey& key) {
  Hash32 hash;
  try {
    fromHexInto(hashHex64, hash);
  } catch (const Error&) {
    throw Error("The hash to sign must be 64 hexadecimal characters");
  }
  return toHex(signatureScript(schnorrSign(key, hash), kSigHashAll));
}

// Each input is checked in a fixed order, and the first failing input ends the scan. A transaction
// with no inputs yields nothing, so verifyTransactionSignatures returns true for it.
std::optional<std::string> signatureFault(const Transaction& tx) {
  const SignatureHasher hasher(tx);
  for (size_t i = 0; i < tx.inputs.size(); ++i) {
    const TransactionInput& in = tx.inputs[i];
    if (!in.utxo) return inputLabel(i) + " has no spent coin attached";
    const std::optional<XOnlyPublicKey> owner = payToPublicKeyOf(in.utxo->scriptPublicKey);
    if (!owner) return inputLabel(i) + " spends a coin that is not locked to a public key";
    if (in.signatureScript.empty()) return inputLabel(i) + " is not signed";
    const std::optional<ParsedSignatureScript> parsed = parseSignatureScript(in.signatureScript);
    if (!parsed) return inputLabel(i) + " has a malformed signature script";
    if (parsed->sighashType != kSigHashAll) return inputLabel(i) + " uses an unsupported sighash type";
    if (!schnorrVerify(*owner, hasher.hash(i, kSigHashAll), parsed->signature)) {
      return inputLabel(i) + " has an invalid signature";
    }
  }
  return std::nullopt;
}

bool verifyTransactionSignatures(const Transaction& tx) { return !signatureFault(tx).has_value(); }

}  // namespace tavro::sdk
