/*
 * Encrypts text under a password. deriveKey runs Argon2id, seal and open wrap XChaCha20-Poly1305,
 * and the encrypt and decrypt functions build and parse the "tvx1:" hex text, binding its tag and
 * header as associated data. A process-wide KeyCache, keyed by the header and a peppered hash of
 * the password, lets a repeat decryption skip Argon2id. clearKeyCache empties the cache and drops
 * the pepper.
 */
#include "sdk/cipher.h"

#include <sodium/crypto_aead_xchacha20poly1305.h>
#include <sodium/crypto_pwhash.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>

#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/random.h"

namespace tavro::sdk {

// Ties the stored-text layout constants to libsodium's sizes, so a mismatch fails to compile.
static_assert(kSaltBytes == crypto_pwhash_SALTBYTES);
static_assert(kNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);

namespace {

constexpr std::string_view kTextTag = "tvx1:";
constexpr size_t kHeaderBytes = kSaltBytes + 8;  // salt, passes, memory

void putU32Le(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getU32Le(const uint8_t* in) {
  return uint32_t{in[0]} | (uint32_t{in[1]} << 8) | (uint32_t{in[2]} << 16) | (uint32_t{in[3]} << 24);
}

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Derived keys of the open wallet, by salt, cost and a keyed hash of the
// password; the password itself is never kept. Bounded, most recent first.
class KeyCache {
 public:
  using Id = std::array<uint8_t, kHeaderBytes + 32>;

  // The pepper is created lazily under the lock and is new after every clear. The password enters
  // the id only through a BLAKE2b hash keyed by it. The same salt, cost and password always give
  // the same id while the pepper lasts.
  Id idFor(std::span<const uint8_t, kHeaderBytes> header, std::string_view password) {
    Id id;
    std::copy(header.begin(), header.end(), id.begin());
    std::lock_guard lock(mutex_);
    if (!pepper_) {
      pepper_.emplace();
      randomBytes(pepper_->span());
    }
    const Hash32 tag = blake2b256(bytesOf(password), pepper_->span());
    std::copy(tag.begin(), tag.end(), id.begin() + kHeaderBytes);
    return id;
  }

  std::optional<SymmetricKey> find(const Id& id) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->id == id) {
        // A hit moves to the front, so the least recently used entry sits at the back.
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().key;
      }
    }
    return std::nullopt;
  }

  void insert(const Id& id, const SymmetricKey& key) {
    std::lock_guard lock(mutex_);
    // There is no duplicate check; callers insert after a miss or under a fresh random salt. Past
    // 64 entries the back entry is dropped.
    entries_.push_front(Entry{id, key});
    if (entries_.size() > kCapacity) entries_.pop_back();
  }

  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    pepper_.reset();
  }

 private:
  static constexpr size_t kCapacity = 64;

  struct Entry {
    Id id;
    SymmetricKey key;
    // The id is wiped whenever an entry is destroyed, by eviction or by clear.
    ~Entry() { secureWipe(id.data(), id.size()); }
  };

  std::mutex mutex_;
  std::optional<SecretArray<32>> pepper_;
  std::list<Entry> entries_;
};

KeyCache& keyCache() {
  static KeyCache cache;
  return cache;
}

}  // namespace

SymmetricKey deriveKey(std::string_view password, std::span<const uint8_t, kSaltBytes> salt, KdfCost cost) {
  ensureSodium();
  // The product is computed in 64 bits; e.g. the limit of 1048576 KiB is 2^30 bytes. Both bounds
  // apply, so a damaged header cannot request unbounded work.
  const uint64_t memoryBytes = uint64_t{cost.memoryKiB} * 1024;
  if (cost.passes < crypto_pwhash_argon2id_OPSLIMIT_MIN || cost.passes > kMaxKdfPasses ||
      memoryBytes < crypto_pwhash_argon2id_MEMLIMIT_MIN || cost.memoryKiB > kMaxKdfMemoryKiB) {
    throw Error("Unsupported key derivation cost.");
  }
  SymmetricKey key;
  if (crypto_pwhash(key.data(), key.size(), password.data(), password.size(), salt.data(), cost.passes,
                    static_cast<size_t>(memoryBytes), crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw Error("Key derivation failed: out of memory.");
  }
  return key;
}

Bytes seal(const SymmetricKey& key, std::span<const uint8_t> plaintext, std::span<const uint8_t> associatedData) {
  // The random nonce is written first and passed as the nonce argument, and the ciphertext and tag
  // are written right after it.
  Bytes out(kNonceBytes + plaintext.size() + kTagBytes);
  randomBytes(std::span<uint8_t>(out.data(), kNonceBytes));
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + kNonceBytes, &written, plaintext.data(), plaintext.size(),
                                             associatedData.data(), associatedData.size(), nullptr, out.data(),
                                             key.data());
  return out;
}

SecretBytes open(const SymmetricKey& key, std::span<const uint8_t> sealed, std::span<const uint8_t> associatedData) {
  ensureSodium();
  // Anything under 40 bytes (24 nonce + 16 tag) is rejected; exactly 40 bytes opens to an empty
  // plaintext.
  if (sealed.size() < kNonceBytes + kTagBytes) throw Error(kDecryptionFailed);
  SecretBytes plaintext(sealed.size() - kNonceBytes - kTagBytes);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plaintext.data(), &written, nullptr, sealed.data() + kNonceBytes,
                                                 sealed.size() - kNonceBytes, associatedData.data(),
                                                 associatedData.size(), sealed.data(), key.data()) != 0) {
    throw Error(kDecryptionFailed);
  }
  return plaintext;
}

std::string encryptXChaCha20Poly1305(std::string_view plaintext, std::string_view password, KdfCost cost) {
  std::array<uint8_t, kTextTag.size() + kHeaderBytes> aad;
  std::copy(kTextTag.begin(), kTextTag.end(), aad.begin());
  // `header` views bytes inside `aad`, so the salt and cost written here are both associated data
  // and the body's first 24 bytes.
  const std::span<uint8_t, kHeaderBytes> header(aad.data() + kTextTag.size(), kHeaderBytes);
  randomBytes(header.first<kSaltBytes>());
  putU32Le(header.data() + kSaltBytes, cost.passes);
  putU32Le(header.data() + kSaltBytes + 4, cost.memoryKiB);

  const SymmetricKey key = deriveKey(password, header.first<kSaltBytes>(), cost);
  // Caching the key at once lets a later decryption of this text with the same password skip
  // Argon2id.
  keyCache().insert(keyCache().idFor(header, password), key);

  const Bytes sealed = seal(key, bytesOf(plaintext), aad);
  Bytes body(header.begin(), header.end());
  body.insert(body.end(), sealed.begin(), sealed.end());
  // E.g. 100 plaintext bytes give a 164-byte body (24 header, 24 nonce, 100, 16 tag), which is 328
  // hex characters after the tag.
  return std::string(kTextTag) + toHex(body);
}

std::string decryptXChaCha20Poly1305(std::string_view text, std::string_view password) {
  // A stored phrase is a few hundred bytes; refuse anything absurd unread.
  constexpr size_t kMaxTextLength = 1 << 20;
  if (text.size() > kMaxTextLength || !text.starts_with(kTextTag)) throw Error(kDecryptionFailed);
  Bytes body;
  try {
    body = fromHex(text.substr(kTextTag.size()));
  } catch (const Error&) {
    throw Error(kDecryptionFailed);
  }
  // The smallest body is 64 bytes: header, nonce and tag around an empty ciphertext. A cost
  // outside deriveKey's limits also ends in the single decryption message.
  if (body.size() < kHeaderBytes + kNonceBytes + kTagBytes) throw Error(kDecryptionFailed);

  std::array<uint8_t, kTextTag.size() + kHeaderBytes> aad;
  std::copy(kTextTag.begin(), kTextTag.end(), aad.begin());
  std::copy(body.begin(), body.begin() + kHeaderBytes, aad.begin() + kTextTag.size());
  const std::span<const uint8_t, kHeaderBytes> header(body.data(), kHeaderBytes);
  const KdfCost cost{getU32Le(header.data() + kSaltBytes), getU32Le(header.data() + kSaltBytes + 4)};

  const KeyCache::Id id = keyCache().idFor(header, password);
  std::optional<SymmetricKey> key = keyCache().find(id);
  const bool cached = key.has_value();
  if (!cached) {
    try {
      key = deriveKey(password, header.first<kSaltBytes>(), cost);
    } catch (const Error&) {
      throw Error(kDecryptionFailed);
    }
  }
  // The body after the 24-byte header is nonce ‖ ciphertext ‖ tag. A wrong password throws here,
  // before the insert below.
  const SecretBytes plaintext = open(*key, std::span<const uint8_t>(body).subspan(kHeaderBytes), aad);
  // Only a key that opened the text is worth keeping.
  if (!cached) keyCache().insert(id, *key);
  return std::string(plaintext.bytes.begin(), plaintext.bytes.end());
}

void clearKeyCache() { keyCache().clear(); }

}  // namespace tavro::sdk
