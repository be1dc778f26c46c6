/*
 * Builds and recognises the two fixed-shape scripts of pay-to-public-key coins: the 34-byte
 * locking script around an x-only key and the 66-byte signature script carrying a Schnorr
 * signature plus its sighash type byte. Parsing checks only the version, length and opcode bytes,
 * never the key or signature contents.
 */
#include "sdk/script.h"

#include <algorithm>

#include "sdk/address.h"
#include "sdk/error.h"

namespace tavro::sdk {

ScriptPublicKey payToPublicKeyScript(std::span<const uint8_t, 32> xOnlyKey) {
  ScriptPublicKey out;
  out.script.reserve(kPayToPublicKeyScriptSize);
  out.script.push_back(kOpData32);
  out.script.insert(out.script.end(), xOnlyKey.begin(), xOnlyKey.end());
  out.script.push_back(kOpCheckSig);
  return out;
}

ScriptPublicKey payToAddressScript(std::string_view addressText) {
  const Address address(addressText);
  // Any version other than PubKey throws with its number. For a PubKey address, the first 32
  // payload bytes become the x-only key.
  if (address.version() != AddressVersion::PubKey) {
    throw Error("Unsupported address version " + std::to_string(static_cast<int>(address.version())) +
                ": only Schnorr public-key addresses can be paid");
  }
  return payToPublicKeyScript(std::span<const uint8_t, 32>(address.payload().data(), 32));
}

std::optional<XOnlyPublicKey> payToPublicKeyOf(const ScriptPublicKey& script) {
  const Bytes& s = script.script;
  // A script that matches on version, size and both end bytes is accepted without checking that
  // the key bytes form a valid point.
  if (script.version != 0 || s.size() != kPayToPublicKeyScriptSize || s.front() != kOpData32 ||
      s.back() != kOpCheckSig) {
    return std::nullopt;
  }
  XOnlyPublicKey key;
  // Bytes 1 to 32 lie between the push opcode and OP_CHECKSIG.
  std::copy(s.begin() + 1, s.end() - 1, key.begin());
  return key;
}

Bytes signatureScript(std::span<const uint8_t, 64> signature, uint8_t sighashType) {
  Bytes out;
  out.reserve(kSignatureScriptSize);
  out.push_back(kOpData65);
  out.insert(out.end(), signature.begin(), signature.end());
  out.push_back(sighashType);
  return out;
}

std::optional<ParsedSignatureScript> parseSignatureScript(std::span<const uint8_t> script) {
  // Bytes 1 to 64 are the signature. The last byte is returned as the sighash type without
  // checking whether that type is supported.
  if (script.size() != kSignatureScriptSize || script.front() != kOpData65) return std::nullopt;
  ParsedSignatureScript out;
  std::copy(script.begin() + 1, script.end() - 1, out.signature.begin());
  out.sighashType = script.back();
  return out;
}

}  // namespace tavro::sdk
