// The key that seals a wallet file's sections: Argon2id of the wallet
// password under the file's salt and cost, used with XChaCha20-Poly1305.
#pragma once

#include <span>
#include <string_view>

#include "sdk/secure_memory.h"
#include "sdk/types.h"
#include "sdk/wallet/file_format.h"

namespace tavro::sdk::wallet {

// Production Argon2id cost: 128 MiB and 3 passes, about 0.35 s on the
// reference machine (bench/wallet_open.cc measures it). Deliberately slow so
// that guessing passwords from a stolen file is expensive.
inline constexpr uint64_t kDefaultOpsLimit = 3;
inline constexpr uint64_t kDefaultMemLimit = 128ull * 1024 * 1024;

// The message for a password that does not open the file (or a section that
// was altered: the two cannot be told apart, by design).
inline constexpr const char* kWrongPasswordMessage =
    "The wallet password is wrong or the wallet file is damaged.";

// Bytes that are wiped when they go out of scope (decrypted sections).
struct PlainBytes {
  Bytes bytes;
  PlainBytes() = default;
  explicit PlainBytes(Bytes b) : bytes(std::move(b)) {}
  PlainBytes(PlainBytes&&) = default;
  PlainBytes& operator=(PlainBytes&&) = default;
  ~PlainBytes() { secureWipe(bytes.data(), bytes.size()); }
};

// New KDF parameters with a fresh random salt; 0 selects the default cost.
KdfParams freshKdfParams(uint64_t opsLimit, uint64_t memLimit);

class FileKey {
 public:
  // Runs Argon2id (slow by design). Throws Error when the cost is out of
  // range or memory is short.
  static FileKey derive(std::string_view password, const KdfParams& kdf);

  // Seals `plaintext` with a fresh random nonce.
  SealedSection seal(std::span<const uint8_t> plaintext, std::span<const uint8_t> aad) const;

  // Opens a section; throws Error(kWrongPasswordMessage) when the key or any
  // byte of the section or its associated data is wrong.
  PlainBytes open(const SealedSection& section, std::span<const uint8_t> aad) const;

  // Constant-time comparison (used to check a password against an open file).
  bool equals(const FileKey& other) const;

 private:
  SecretArray<32> key_;
};

}  // namespace tavro::sdk::wallet
