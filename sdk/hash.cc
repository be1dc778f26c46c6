/*
 * Wraps OpenSSL and libsodium primitives as the SDK's hashes: one-shot SHA-256, BLAKE2b with a
 * 32-byte digest in one-shot and incremental form, and HMAC-SHA512. The one-shot BLAKE2b and HMAC
 * functions each build a single-use instance of the matching class. HmacSha512 holds one OpenSSL
 * MAC context per instance. That context is keyed at construction and re-initialised at the start
 * of each compute, so one instance's calls run one after another.
 */
#include "sdk/hash.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include "sdk/error.h"
#include "sdk/random.h"

namespace tavro::sdk {

Hash32 sha256(std::span<const uint8_t> data) {
  Hash32 out;
  SHA256(data.data(), data.size(), out.data());
  return out;
}

Hash32 blake2b256(std::span<const uint8_t> data, std::span<const uint8_t> key) {
  return Blake2b256(key).update(data).finish();
}

Blake2b256::Blake2b256(std::span<const uint8_t> key) {
  ensureSodium();
  if (key.size() > crypto_generichash_KEYBYTES_MAX) throw Error("BLAKE2b key longer than 64 bytes.");
  // An empty key is passed as a null pointer so the hash is unkeyed; the last argument fixes the
  // digest at 32 bytes.
  crypto_generichash_init(&state_, key.empty() ? nullptr : key.data(), key.size(), 32);
}

Blake2b256& Blake2b256::update(std::span<const uint8_t> data) {
  crypto_generichash_update(&state_, data.data(), data.size());
  return *this;
}

Hash32 Blake2b256::finish() {
  Hash32 out;
  crypto_generichash_final(&state_, out.data(), out.size());
  return out;
}

Hash64 hmacSha512(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  Hash64 out;
  // An empty second part leaves the MAC equal to that of data alone.
  HmacSha512(key).compute(data, {}, out);
  return out;
}

namespace {

EVP_MAC* hmacAlgorithm() {
  // Fetched once: fetching per use is the slow part of OpenSSL 3's MAC API.
  static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
  if (mac == nullptr) throw Error("HMAC is not available.");
  return mac;
}

}  // namespace

struct HmacSha512::State {
  EVP_MAC_CTX* ctx = nullptr;
};

HmacSha512::HmacSha512(std::span<const uint8_t> key) : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MAC_CTX_new(hmacAlgorithm());
  // A writable buffer because the parameter constructor takes char*; the size 0 lets OpenSSL
  // measure the string itself.
  char digest[] = "SHA512";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                         OSSL_PARAM_construct_end()};
  // A zero-length key still needs a valid pointer.
  static const uint8_t kEmpty = 0;
  if (state_->ctx == nullptr ||
      EVP_MAC_init(state_->ctx, key.empty() ? &kEmpty : key.data(), key.size(), params) != 1) {
    // Freed here because the destructor does not run when a constructor throws; EVP_MAC_CTX_free
    // accepts null.
    EVP_MAC_CTX_free(state_->ctx);
    throw Error("HMAC-SHA512 could not be initialised.");
  }
}

HmacSha512::~HmacSha512() { EVP_MAC_CTX_free(state_->ctx); }

void HmacSha512::compute(std::span<const uint8_t> first, std::span<const uint8_t> second,
                         std::span<uint8_t, 64> out) {
  size_t written = 0;
  // Re-initialising with no key reuses the key schedule set up above.
  if (EVP_MAC_init(state_->ctx, nullptr, 0, nullptr) != 1 ||
      EVP_MAC_update(state_->ctx, first.data(), first.size()) != 1 ||
      EVP_MAC_update(state_->ctx, second.data(), second.size()) != 1 ||
      EVP_MAC_final(state_->ctx, out.data(), &written, out.size()) != 1 || written != 64) {
    throw Error("HMAC-SHA512 failed.");
  }
}

}  // namespace tavro::sdk
