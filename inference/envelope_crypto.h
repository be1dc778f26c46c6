// The primitives of private-inference envelopes: HKDF-SHA256 (RFC 5869),
// ChaCha20-Poly1305 (RFC 8439) and secp256k1 key agreement towards x-only
// keys.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sdk/secure_memory.h"
#include "sdk/types.h"

namespace tavro::inference {

inline constexpr size_t kAeadKeyLength = 32;
inline constexpr size_t kAeadNonceLength = 12;
inline constexpr size_t kAeadTagLength = 16;

using EnvelopeKey = sdk::SecretArray<32>;

// HKDF-SHA256 of `inputKey` under `salt` and `info`, filling `out` (at most
// 255 * 32 bytes). An empty salt means 32 zero bytes, as the RFC says.
void hkdfSha256(std::span<const uint8_t> salt, std::span<const uint8_t> inputKey, std::span<const uint8_t> info,
                std::span<uint8_t> out);

// The 32-byte HKDF-SHA256 output the envelopes use everywhere.
EnvelopeKey deriveEnvelopeKey(std::span<const uint8_t> salt, std::span<const uint8_t> inputKey,
                              std::span<const uint8_t> info);

// ciphertext ‖ 16-byte tag.
sdk::Bytes aeadSeal(std::span<const uint8_t, kAeadKeyLength> key, std::span<const uint8_t, kAeadNonceLength> nonce,
                    std::span<const uint8_t> associatedData, std::span<const uint8_t> plaintext);

// The plaintext, or nothing when the tag does not verify (wrong key, nonce,
// associated data or any changed byte) or the input is shorter than a tag.
std::optional<sdk::SecretBytes> aeadOpen(std::span<const uint8_t, kAeadKeyLength> key,
                                         std::span<const uint8_t, kAeadNonceLength> nonce,
                                         std::span<const uint8_t> associatedData, std::span<const uint8_t> sealed);

// SHA-256 of the compressed point secret × P, where P is the point with
// x-coordinate `xOnlyKey` and even y. Throws tavro::Error when `xOnlyKey` is
// not on the curve or the secret is not a valid secret key.
EnvelopeKey ecdhWithXOnly(std::span<const uint8_t, 32> secret, std::span<const uint8_t, 32> xOnlyKey);

// SHA-256 of the compressed point secret × `compressedPoint` (33 bytes).
// Throws tavro::Error when the point does not parse.
EnvelopeKey ecdhWithCompressed(std::span<const uint8_t, 32> secret, std::span<const uint8_t, 33> compressedPoint);

}  // namespace tavro::inference
