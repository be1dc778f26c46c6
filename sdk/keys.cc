/*
 * Builds PrivateKey objects from hex text, raw secret bytes or an existing libsecp256k1 keypair.
 * Every path ends in fillFromKeypair, which reads the secret, the compressed public key and the
 * x-only key out of the keypair. The keypair and the secret bytes are wiped when the object is
 * destroyed.
 */
#include "sdk/keys.h"

#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/network.h"
#include "sdk/secp_context.h"
#include "sdk/secure_memory.h"

namespace tavro::sdk {

namespace {

constexpr const char* kInvalid = "Invalid private key.";

}  // namespace

PrivateKey::PrivateKey(std::string_view hex64) {
  SecretArray<32> secret;
  try {
    fromHexInto(hex64, secret.span());
  } catch (const Error&) {
    throw Error(kInvalid);
  }
  *this = PrivateKey(secret.span());
}

PrivateKey::PrivateKey(std::span<const uint8_t, 32> secret) {
  const secp256k1_context* ctx = secpContext();
  // keypair_create rejects zero and values at or above the curve order.
  if (secp256k1_keypair_create(ctx, &keypair_, secret.data()) != 1) throw Error(kInvalid);
  fillFromKeypair();
}

PrivateKey PrivateKey::fromKeypair(const secp256k1_keypair& keypair) {
  PrivateKey key;
  key.keypair_ = keypair;
  key.fillFromKeypair();
  return key;
}

void PrivateKey::fillFromKeypair() {
  const secp256k1_context* ctx = secpContext();
  secp256k1_pubkey pub;
  size_t length = compressed_.size();
  if (secp256k1_keypair_sec(ctx, secret_.data(), &keypair_) != 1 ||
      secp256k1_keypair_pub(ctx, &pub, &keypair_) != 1 ||
      secp256k1_ec_pubkey_serialize(ctx, compressed_.data(), &length, &pub, SECP256K1_EC_COMPRESSED) != 1) {
    throw Error(kInvalid);
  }
  // The x-only key is the compressed form without its leading parity byte: the 32 bytes of x.
  std::copy(compressed_.begin() + 1, compressed_.end(), xOnly_.begin());
}

PrivateKey::~PrivateKey() {
  secureWipe(&keypair_, sizeof keypair_);
  secureWipe(secret_.data(), secret_.size());
}

Address PrivateKey::toAddress(std::string_view networkId) const {
  return Address(addressPrefixFor(networkId), AddressVersion::PubKey, xOnly_);
}

std::string PrivateKey::toString() const { return toHex(secret_); }

}  // namespace tavro::sdk
