// BIP-340 Schnorr signatures over secp256k1 with x-only public keys.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sdk/keys.h"

namespace tavro::sdk {

using SchnorrSignature = std::array<uint8_t, 64>;

// Signs `message` (any length; transaction signature hashes are 32 bytes)
// with fresh auxiliary randomness from the system's random source.
SchnorrSignature schnorrSign(const PrivateKey& key, std::span<const uint8_t> message);

// Signs with the given 32 bytes of auxiliary randomness (deterministic; for
// test vectors and reproducible signatures).
SchnorrSignature schnorrSign(const PrivateKey& key, std::span<const uint8_t> message,
                             std::span<const uint8_t, 32> auxRandomness);

// True when `signature` is valid for `message` under the x-only key. A key
// that is not on the curve, or a malformed signature, gives false.
bool schnorrVerify(std::span<const uint8_t, 32> xOnlyKey, std::span<const uint8_t> message,
                   std::span<const uint8_t, 64> signature);

}  // namespace tavro::sdk
