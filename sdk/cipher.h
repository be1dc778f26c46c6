// Password encryption of stored recovery phrases: Argon2id turns the password
// into a key, XChaCha20-Poly1305 encrypts under it.
//
// Stored text: "tvx1:" followed by lower-case hex of
//   salt (16) ‖ Argon2id passes (u32 LE) ‖ Argon2id memory in KiB (u32 LE)
//   ‖ nonce (24) ‖ ciphertext ‖ tag (16),
// with "tvx1:" and the first 24 bytes (salt and cost) bound as associated
// data, so the cost can change for new texts while old ones still open.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sdk/secure_memory.h"
#include "sdk/types.h"

namespace tavro::sdk {

inline constexpr size_t kSaltBytes = 16;
inline constexpr size_t kKeyBytes = 32;
inline constexpr size_t kNonceBytes = 24;
inline constexpr size_t kTagBytes = 16;

using SymmetricKey = SecretArray<kKeyBytes>;

struct KdfCost {
  uint32_t passes;
  uint32_t memoryKiB;
};

// Argon2id cost of new stored phrases: 128 MiB, 3 passes, about 0.45 s on
// the reference 2-core machine (see bench/cipher.cc). Deliberately slow: it
// is what an attacker with a stolen store pays per password guess.
inline constexpr KdfCost kStoredPhraseKdfCost{3, 128 * 1024};

// Limits accepted when reading a stored text, so a damaged or hostile text
// cannot make us allocate or compute without bound.
inline constexpr uint32_t kMaxKdfPasses = 16;
inline constexpr uint32_t kMaxKdfMemoryKiB = 1024 * 1024;

// The one failure message of decryption: a wrong password and damaged data
// are deliberately indistinguishable.
inline constexpr const char* kDecryptionFailed = "Decryption failed: wrong password or damaged data.";

// Argon2id (libsodium crypto_pwhash) of `password` under `salt`. Throws
// tavro::Error when the cost is outside libsodium's or our limits, or when
// memory runs out.
SymmetricKey deriveKey(std::string_view password, std::span<const uint8_t, kSaltBytes> salt, KdfCost cost);

// XChaCha20-Poly1305 with a fresh random nonce: returns nonce ‖ ciphertext ‖
// tag. `associatedData` is authenticated but not stored.
Bytes seal(const SymmetricKey& key, std::span<const uint8_t> plaintext, std::span<const uint8_t> associatedData = {});

// Opens the output of seal; throws tavro::Error(kDecryptionFailed) on a wrong
// key, a changed byte or different associated data.
SecretBytes open(const SymmetricKey& key, std::span<const uint8_t> sealed,
                 std::span<const uint8_t> associatedData = {});

// Encrypts `plaintext` under `password` into the stored text above, with a
// fresh salt and nonce every call. The derived key is kept in the key cache.
std::string encryptXChaCha20Poly1305(std::string_view plaintext, std::string_view password,
                                     KdfCost cost = kStoredPhraseKdfCost);

// Decrypts a stored text; throws tavro::Error(kDecryptionFailed) on a wrong
// password or any defect of the text. A key found in the cache skips the KDF.
std::string decryptXChaCha20Poly1305(std::string_view text, std::string_view password);

// Forgets (and wipes) every cached key. Called when the wallet locks and at
// exit.
void clearKeyCache();

}  // namespace tavro::sdk
