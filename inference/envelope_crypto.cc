/*
 * Implements the envelope primitives on three libraries: OpenSSL's HKDF for derivation,
 * libsodium's IETF ChaCha20-Poly1305 for sealing, and libsecp256k1 for key agreement. Both ECDH
 * entry points go through agree, which parses the peer point and hashes the shared point. The
 * x-only form is first widened to a compressed point with even y. Derived keys are SecretArray and
 * opened plaintexts are SecretBytes, while sealed output is plain Bytes.
 */
#include "inference/envelope_crypto.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <secp256k1.h>
#include <secp256k1_ecdh.h>
#include <sodium/crypto_aead_chacha20poly1305.h>

#include <algorithm>
#include <array>
#include <memory>

#include "sdk/error.h"
#include "sdk/random.h"
#include "sdk/secp_context.h"

namespace tavro::inference {
namespace {

// A single deleter type serves both OpenSSL handles through overloading, so unique_ptr can own the
// algorithm and the context alike.
struct KdfDeleter {
  void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
  void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};

// OpenSSL reads these parameters without writing; its API just is not const.
void* mutableBytes(std::span<const uint8_t> bytes) { return const_cast<uint8_t*>(bytes.data()); }

// The shared body of both ECDH forms. The message lets each caller name the key that failed to
// parse.
EnvelopeKey agree(std::span<const uint8_t, 32> secret, std::span<const uint8_t, 33> compressedPoint,
                  const char* notOnCurveMessage) {
  secp256k1_pubkey point;
  // Parsing refuses bytes that do not encode a point on the curve, and that failure is reported
  // with the caller's message.
  if (secp256k1_ec_pubkey_parse(sdk::secpContext(), &point, compressedPoint.data(), compressedPoint.size()) != 1) {
    throw Error(notOnCurveMessage);
  }
  // The library's default hash is exactly SHA-256 of the compressed point.
  EnvelopeKey shared;
  // A return other than 1 means the library refused the secret as a scalar.
  if (secp256k1_ecdh(sdk::secpContext(), shared.data(), &point, secret.data(), nullptr, nullptr) != 1) {
    throw Error("key agreement failed: invalid secret key");
  }
  return shared;
}

}  // namespace

void hkdfSha256(std::span<const uint8_t> salt, std::span<const uint8_t> inputKey, std::span<const uint8_t> info,
                std::span<uint8_t> out) {
  // Fetching the algorithm once per process keeps 128 derivations cheap.
  static const std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
  if (!kdf) throw Error("HKDF is not available.");
  std::unique_ptr<EVP_KDF_CTX, KdfDeleter> ctx(EVP_KDF_CTX_new(kdf.get()));
  if (!ctx) throw Error("HKDF is not available.");

  // The array is writable because the parameter constructor takes a non-const pointer. A size of 0
  // makes OpenSSL measure the string up to its terminator.
  char digest[] = "SHA256";
  // Five slots: the digest, the key, the optional salt, the optional info and the end marker.
  std::array<OSSL_PARAM, 5> params;
  size_t n = 0;
  params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
  params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, mutableBytes(inputKey), inputKey.size());
  if (!salt.empty()) {
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, mutableBytes(salt), salt.size());
  }
  if (!info.empty()) {
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, mutableBytes(info), info.size());
  }
  params[n] = OSSL_PARAM_construct_end();
  // The derived length is out.size(), so the caller's span decides how many bytes come back.
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params.data()) != 1) throw Error("HKDF derivation failed.");
}

EnvelopeKey deriveEnvelopeKey(std::span<const uint8_t> salt, std::span<const uint8_t> inputKey,
                              std::span<const uint8_t> info) {
  EnvelopeKey key;
  hkdfSha256(salt, inputKey, info, key.span());
  return key;
}

sdk::Bytes aeadSeal(std::span<const uint8_t, kAeadKeyLength> key, std::span<const uint8_t, kAeadNonceLength> nonce,
                    std::span<const uint8_t> associatedData, std::span<const uint8_t> plaintext) {
  sdk::ensureSodium();
  // The buffer is sized for the output: ciphertext as long as the plaintext, followed by the
  // 16-byte tag.
  sdk::Bytes sealed(plaintext.size() + kAeadTagLength);
  unsigned long long sealedLength = 0;
  crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data(), &sealedLength, plaintext.data(), plaintext.size(),
                                            associatedData.data(), associatedData.size(), nullptr, nonce.data(),
                                            key.data());
  // Trims the buffer to the length the library reports.
  sealed.resize(sealedLength);
  return sealed;
}

std::optional<sdk::SecretBytes> aeadOpen(std::span<const uint8_t, kAeadKeyLength> key,
                                         std::span<const uint8_t, kAeadNonceLength> nonce,
                                         std::span<const uint8_t> associatedData, std::span<const uint8_t> sealed) {
  // Checked before the subtraction below, which would wrap for an input shorter than a tag.
  if (sealed.size() < kAeadTagLength) return std::nullopt;
  sdk::ensureSodium();
  // The decrypted bytes are held in SecretBytes because they are the secret itself.
  sdk::SecretBytes plaintext(sealed.size() - kAeadTagLength);
  unsigned long long plaintextLength = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(plaintext.data(), &plaintextLength, nullptr, sealed.data(),
                                                sealed.size(), associatedData.data(), associatedData.size(),
                                                nonce.data(), key.data()) != 0) {
    // On failure no partial plaintext is returned; the caller learns only that authentication
    // failed.
    return std::nullopt;
  }
  return plaintext;
}

EnvelopeKey ecdhWithXOnly(std::span<const uint8_t, 32> secret, std::span<const uint8_t, 32> xOnlyKey) {
  // 0x02 is the prefix of a compressed point with even y. The 32 x bytes follow it to make the
  // 33-byte encoding.
  std::array<uint8_t, 33> compressed{0x02};
  std::copy(xOnlyKey.begin(), xOnlyKey.end(), compressed.begin() + 1);
  return agree(secret, compressed, "escrow key is not a point on the curve");
}

EnvelopeKey ecdhWithCompressed(std::span<const uint8_t, 32> secret, std::span<const uint8_t, 33> compressedPoint) {
  return agree(secret, compressedPoint, "public key is not a point on the curve");
}

}  // namespace tavro::inference
