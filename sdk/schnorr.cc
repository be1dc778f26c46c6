/*
 * Creates and checks BIP-340 Schnorr signatures with libsecp256k1 through the process-wide
 * context. Signing mixes 32 bytes of auxiliary randomness into the nonce, drawn fresh unless the
 * caller supplies them. Verification parses the x-only key first and reports every failure as
 * false.
 */
#include "sdk/schnorr.h"

#include <secp256k1_schnorrsig.h>

#include "sdk/error.h"
#include "sdk/random.h"
#include "sdk/secp_context.h"

namespace tavro::sdk {

SchnorrSignature schnorrSign(const PrivateKey& key, std::span<const uint8_t> message) {
  const std::array<uint8_t, 32> aux = randomArray<32>();
  return schnorrSign(key, message, aux);
}

SchnorrSignature schnorrSign(const PrivateKey& key, std::span<const uint8_t> message,
                             std::span<const uint8_t, 32> auxRandomness) {
  secp256k1_schnorrsig_extraparams extra = SECP256K1_SCHNORRSIG_EXTRAPARAMS_INIT;
  // ndata is the library's slot for the 32 auxiliary bytes mixed into the nonce, and its type is
  // non-const, hence the cast.
  extra.ndata = const_cast<uint8_t*>(auxRandomness.data());
  SchnorrSignature signature;
  if (secp256k1_schnorrsig_sign_custom(secpContext(), signature.data(), message.data(), message.size(),
                                       &key.keypair(), &extra) != 1) {
    throw Error("Schnorr signing failed.");
  }
  return signature;
}

bool schnorrVerify(std::span<const uint8_t, 32> xOnlyKey, std::span<const uint8_t> message,
                   std::span<const uint8_t, 64> signature) {
  const secp256k1_context* ctx = secpContext();
  secp256k1_xonly_pubkey key;
  // A key that is not a valid x-only point fails parsing and gives false without attempting
  // verification.
  if (secp256k1_xonly_pubkey_parse(ctx, &key, xOnlyKey.data()) != 1) return false;
  return secp256k1_schnorrsig_verify(ctx, signature.data(), message.data(), message.size(), &key) == 1;
}

}  // namespace tavro::sdk
