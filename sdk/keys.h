// secp256k1 private keys with their public keys.
#pragma once

#include <secp256k1_extrakeys.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sdk/address.h"

namespace tavro::sdk {

using XOnlyPublicKey = std::array<uint8_t, 32>;
using CompressedPublicKey = std::array<uint8_t, 33>;

// A private key together with its public key, computed once when the key is
// made (derivation hands over the point it computed anyway), so using the key
// for addresses or signatures costs no further point multiplication. The
// secret is wiped when the object is destroyed; copies wipe their own.
class PrivateKey {
 public:
  // From 64 hex characters. Throws tavro::Error ("Invalid private key.") on a
  // wrong length, a non-hex character, zero or a value not below the curve
  // order. The message never contains the input.
  explicit PrivateKey(std::string_view hex64);

  // From the 32 secret bytes; same checks as above.
  explicit PrivateKey(std::span<const uint8_t, 32> secret);

  // From a keypair whose public half is already computed (no EC work).
  static PrivateKey fromKeypair(const secp256k1_keypair& keypair);

  PrivateKey(const PrivateKey&) = default;
  PrivateKey& operator=(const PrivateKey&) = default;
  ~PrivateKey();

  // Pay-to-public-key address of the x-only key on `networkId`
  // ("mainnet", "testnet-10", "devnet", ...); throws on an unknown network.
  Address toAddress(std::string_view networkId) const;

  // The secret as 64 lower-case hex characters. Handle with care.
  std::string toString() const;

  const std::array<uint8_t, 32>& secret() const { return secret_; }
  const XOnlyPublicKey& xOnlyPublicKey() const { return xOnly_; }
  // SEC1 compressed form (parity byte 02/03 + x), for key agreement.
  const CompressedPublicKey& publicKey() const { return compressed_; }
  // The libsecp256k1 keypair, ready for BIP-340 signing.
  const secp256k1_keypair& keypair() const { return keypair_; }

 private:
  PrivateKey() = default;
  void fillFromKeypair();

  secp256k1_keypair keypair_;
  std::array<uint8_t, 32> secret_{};
  XOnlyPublicKey xOnly_{};
  CompressedPublicKey compressed_{};
};

}  // namespace tavro::sdk
