#include "sdk/wallet/file_key.h"

#include <sodium.h>

#include "sdk/error.h"
#include "sdk/random.h"

namespace tavro::sdk::wallet {

KdfParams freshKdfParams(uint64_t opsLimit, uint64_t memLimit) {
  KdfParams kdf;
  kdf.opsLimit = opsLimit ? opsLimit : kDefaultOpsLimit;
  kdf.memLimit = memLimit ? memLimit : kDefaultMemLimit;
  if (kdf.opsLimit < kMinOpsLimit || kdf.opsLimit > kMaxOpsLimit || kdf.memLimit < kMinMemLimit ||
      kdf.memLimit > kMaxMemLimit) {
    throw Error("Wallet key cost is out of range.");
  }
  randomBytes(kdf.salt);
  return kdf;
}

FileKey FileKey::derive(std::string_view password, const KdfParams& kdf) {
  ensureSodium();
  if (kdf.opsLimit < kMinOpsLimit || kdf.opsLimit > kMaxOpsLimit || kdf.memLimit < kMinMemLimit ||
      kdf.memLimit > kMaxMemLimit) {
    throw Error(kDamagedFileMessage);
  }
  FileKey out;
  if (crypto_pwhash(out.key_.data(), out.key_.size(), password.data(), password.size(),
                    kdf.salt.data(), kdf.opsLimit, static_cast<size_t>(kdf.memLimit),
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw Error("Not enough memory to derive the wallet key.");
  }
  return out;
}

SealedSection FileKey::seal(std::span<const uint8_t> plaintext, std::span<const uint8_t> aad) const {
  SealedSection out;
  randomBytes(out.nonce);
  out.ciphertext.resize(plaintext.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out.ciphertext.data(), &written, plaintext.data(),
                                             plaintext.size(), aad.data(), aad.size(), nullptr,
                                             out.nonce.data(), key_.data());
  out.ciphertext.resize(static_cast<size_t>(written));
  return out;
}

PlainBytes FileKey::open(const SealedSection& section, std::span<const uint8_t> aad) const {
  if (section.ciphertext.size() < crypto_aead_xchacha20poly1305_ietf_ABYTES) {
    throw Error(kWrongPasswordMessage);
  }
  PlainBytes out(Bytes(section.ciphertext.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES));
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          out.bytes.data(), &written, nullptr, section.ciphertext.data(), section.ciphertext.size(),
          aad.data(), aad.size(), section.nonce.data(), key_.data()) != 0) {
    throw Error(kWrongPasswordMessage);
  }
  out.bytes.resize(static_cast<size_t>(written));
  return out;
}

bool FileKey::equals(const FileKey& other) const {
  return sodium_memcmp(key_.data(), other.key_.data(), key_.size()) == 0;
}

}  // namespace tavro::sdk::wallet
