// BIP-32 hierarchical deterministic keys on secp256k1: extended private keys
// (xprv, version 0488ade4) and extended public keys (xpub, 0488b21e).
//
// Paths are written "m/44'/111111'/0'" or "m/0H/1": a leading "m" (optional)
// then indexes separated by "/"; a trailing ', H or h marks a hardened index
// (index + 2^31). A path is applied relative to the key it is derived from.
#pragma once

#include <secp256k1.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sdk/hash.h"
#include "sdk/keys.h"

namespace tavro::sdk {

inline constexpr uint32_t kHardened = 0x80000000u;

// What an extended key carries besides the key itself.
struct ExtendedKeyInfo {
  uint8_t depth = 0;
  uint32_t parentFingerprint = 0;
  uint32_t childNumber = 0;
  std::array<uint8_t, 32> chainCode{};
};

class XPub;

class XPrv {
 public:
  // The master key of a seed given as hex (16 to 64 bytes), HMAC-SHA512
  // keyed "Bitcoin seed". Throws tavro::Error on bad hex or length.
  explicit XPrv(std::string_view seedHex);

  static XPrv fromSeed(std::span<const uint8_t> seed);

  // Parses xprv text. Throws tavro::Error ("Invalid extended private key:
  // ...") on a bad checksum or length, another version, a depth-0 key with a
  // parent fingerprint or child number, a key byte other than 0, or a key
  // outside 1..n-1. The message never contains the text.
  static XPrv fromString(std::string_view text);

  std::string toString() const;

  // Child `index` (>= kHardened for a hardened child).
  XPrv deriveChild(uint32_t index) const;
  XPrv derivePath(std::string_view path) const;

  // The extended public key of this key.
  XPub toPublic() const;
  // Its text form (xpub).
  std::string toXPub() const;

  const PrivateKey& privateKey() const { return key_; }
  const ExtendedKeyInfo& info() const { return info_; }

 private:
  XPrv(PrivateKey key, const ExtendedKeyInfo& info) : key_(std::move(key)), info_(info) {}

  PrivateKey key_;
  ExtendedKeyInfo info_;
};

class XPub {
 public:
  XPub(const CompressedPublicKey& publicKey, const ExtendedKeyInfo& info);

  // Parses xpub text; throws tavro::Error ("Invalid extended public key:
  // ...") on the defects listed for XPrv::fromString, a key prefix other
  // than 02/03, or a point not on the curve.
  static XPub fromString(std::string_view text);

  std::string toString() const;

  // Non-hardened child `index`; throws tavro::Error for a hardened index.
  XPub deriveChild(uint32_t index) const;
  XPub derivePath(std::string_view path) const;

  const CompressedPublicKey& publicKey() const { return compressed_; }
  const secp256k1_pubkey& point() const { return point_; }
  const ExtendedKeyInfo& info() const { return info_; }

 private:
  secp256k1_pubkey point_;
  CompressedPublicKey compressed_;
  ExtendedKeyInfo info_;
};

// Derives many non-hardened children of one private key: the HMAC key
// schedule is set up once, and each child costs one HMAC, one scalar addition
// and one point multiplication. One instance per thread.
class PrivateChildDeriver {
 public:
  explicit PrivateChildDeriver(const XPrv& parent);
  PrivateKey child(uint32_t index);

 private:
  const XPrv& parent_;
  HmacSha512 hmac_;
};

// The same for public keys: each child costs one HMAC and one point addition.
class PublicChildDeriver {
 public:
  explicit PublicChildDeriver(const XPub& parent);
  XOnlyPublicKey childXOnlyKey(uint32_t index);

 private:
  const XPub& parent_;
  HmacSha512 hmac_;
};

}  // namespace tavro::sdk
