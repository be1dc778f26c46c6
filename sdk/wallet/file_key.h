// The key that seals a wallet file's sections: Argon2id of the wallet
// password under the file's salt and cost (sdk/cipher.h), used with
// XChaCha20-Poly1305 and the file header as associated data.
#pragma once

#include <span>
#include <string_view>

#include "sdk/cipher.h"
#include "sdk/secure_memory.h"
#include "sdk/types.h"
#include "sdk/wallet/file_format.h"

namespace tavro::sdk::wallet {

// Production Argon2id cost: 128 MiB and 3 passes, about 0.35 s on the
// reference machine (bench/wallet_open.cc measures it). Deliberately slow so
// that guessing passwords from a stolen file is expensive.
inline constexpr KdfCost kDefaultFileKdfCost{3, 128 * 1024};

// The message for a password that does not open the file (or a section that
// was altered: the two cannot be told apart, by design).
inline constexpr const char* kWrongPasswordMessage =
    "The wallet password is wrong or the wallet file is damaged.";

// New KDF parameters with a fresh random salt. `passes`/`memoryBytes` of 0
// select the default cost; throws Error when the cost is out of bounds.
KdfParams freshKdfParams(uint64_t passes, uint64_t memoryBytes);

class FileKey {
 public:
  // Runs Argon2id (slow by design). Throws Error when the cost is out of
  // range or memory is short.
  static FileKey derive(std::string_view password, const KdfParams& kdf);

  // Seals `plaintext` with a fresh random nonce.
  SealedSection seal(std::span<const uint8_t> plaintext, std::span<const uint8_t> aad) const;

  // Opens a section; throws Error(kWrongPasswordMessage) when the key or any
  // byte of the section or its associated data is wrong.
  SecretBytes open(const SealedSection& section, std::span<const uint8_t> aad) const;

 private:
  SymmetricKey key_;
};

}  // namespace tavro::sdk::wallet
