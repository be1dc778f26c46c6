// Locking and unlocking scripts of pay-to-public-key (Schnorr) coins.
//
//   locking (script version 0):  0x20 <32-byte x-only key> 0xac
//                                 (push 32 bytes, OP_CHECKSIG)
//   unlocking (signature script): 0x41 <64-byte BIP-340 signature> <sighash type>
//                                 (push 65 bytes: the signature and its type)
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sdk/schnorr.h"
#include "sdk/types.h"

namespace tavro::sdk {

inline constexpr uint8_t kOpData32 = 0x20;
inline constexpr uint8_t kOpData65 = 0x41;
inline constexpr uint8_t kOpCheckSig = 0xac;
inline constexpr size_t kPayToPublicKeyScriptSize = 34;
inline constexpr size_t kSignatureScriptSize = 66;

// The version-0 pay-to-public-key script of an x-only key.
ScriptPublicKey payToPublicKeyScript(std::span<const uint8_t, 32> xOnlyKey);

// The script paying an address. Only version-0 (Schnorr public key)
// addresses are supported; anything else, or text that is not an address,
// throws tavro::Error.
ScriptPublicKey payToAddressScript(std::string_view addressText);

// The x-only key a version-0 pay-to-public-key script pays, or nothing when
// the script has another version or shape.
std::optional<XOnlyPublicKey> payToPublicKeyOf(const ScriptPublicKey& script);

// The 66-byte signature script carrying `signature` and its sighash type.
Bytes signatureScript(std::span<const uint8_t, 64> signature, uint8_t sighashType);

struct ParsedSignatureScript {
  SchnorrSignature signature;
  uint8_t sighashType;
};

// The signature and type of a signature script, or nothing when it is not
// exactly the 66-byte form above.
std::optional<ParsedSignatureScript> parseSignatureScript(std::span<const uint8_t> script);

}  // namespace tavro::sdk
