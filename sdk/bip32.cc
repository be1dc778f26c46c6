/*
 * Builds hierarchical deterministic keys on secp256k1. A seed becomes a master key through
 * HMAC-SHA512, and each child comes from an HMAC keyed by the parent's chain code: its left 32
 * bytes tweak the parent key and its right 32 bytes become the child's chain code. XPrv and XPub
 * share the helpers for the HMAC input, the child metadata, path parsing and the 78-byte
 * Base58Check form, so both kinds derive and serialise the same way. The batch derivers key one
 * HmacSha512 once per parent and reuse it for every child. Secret bytes pass through SecretArray
 * buffers, and keypair copies are wiped after use.
 */
#include "sdk/bip32.h"

#include <openssl/evp.h>

#include <charconv>

#include "sdk/base58.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/secp_context.h"
#include "sdk/secure_memory.h"

namespace tavro::sdk {

namespace {

constexpr uint32_t kXprvVersion = 0x0488ade4;
constexpr uint32_t kXpubVersion = 0x0488b21e;
constexpr size_t kSerializedLength = 78;

// Writes big-endian, as the serialised fields and the HMAC index need; e.g. 0x80000001 becomes 80
// 00 00 01.
void putU32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

uint32_t getU32(const uint8_t* in) {
  return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | uint32_t{in[3]};
}

// First four bytes of RIPEMD-160(SHA-256(key)), big-endian.
uint32_t fingerprintOf(const CompressedPublicKey& key) {
  const Hash32 inner = sha256(key);
  std::array<uint8_t, 20> hash160{};
  unsigned int length = 0;
  if (EVP_Digest(inner.data(), inner.size(), hash160.data(), &length, EVP_ripemd160(), nullptr) != 1) {
    throw Error("RIPEMD-160 is not available.");
  }
  return getU32(hash160.data());
}

// HMAC input of a child: 0 ‖ secret for hardened, the public key otherwise,
// followed by the big-endian index.
void childHmac(HmacSha512& hmac, const PrivateKey* key, const CompressedPublicKey& publicKey,
               uint32_t index, std::span<uint8_t, 64> out) {
  // The HMAC input is 37 bytes: 33 bytes of key material, then the index at offset 33. A hardened
  // index (>= 2^31) uses 0 followed by the 32-byte secret, so it needs the private key; passing a
  // null key makes such an index throw.
  SecretArray<37> data;
  if (index >= kHardened) {
    if (key == nullptr) throw Error("A hardened child needs the private key.");
    data.bytes[0] = 0;
    std::copy(key->secret().begin(), key->secret().end(), data.bytes.begin() + 1);
  } else {
    std::copy(publicKey.begin(), publicKey.end(), data.bytes.begin());
  }
  putU32(data.data() + 33, index);
  hmac.compute(data.span(), {}, out);
}

// Secret + tweak as a keypair. A tweak at or above the curve order, or a zero
// result, has probability below 2^-127; BIP-32 calls such an index invalid.
secp256k1_keypair childKeypair(const PrivateKey& parent, const uint8_t* tweak) {
  // The parent secret is copied first, so the tweak (the left 32 bytes of the HMAC output) never
  // changes the parent's own key.
  SecretArray<32> secret;
  secret.bytes = parent.secret();
  secp256k1_keypair keypair;
  if (secp256k1_ec_seckey_tweak_add(secpContext(), secret.data(), tweak) != 1 ||
      secp256k1_keypair_create(secpContext(), &keypair, secret.data()) != 1) {
    throw Error("Invalid child key index.");
  }
  return keypair;
}

// Parses a path into indexes; throws on any defect.
std::vector<uint32_t> parsePath(std::string_view path) {
  // The length cap bounds the work before parsing starts. For example, "m/44'/0" gives {44 + 2^31,
  // 0}, and "m" alone gives no indexes. The inputs "", "m/" and "1//2" throw on an empty part, and
  // "a/1" throws on a non-numeric one. An unsuffixed value must be below 2^31, so "2147483648"
  // throws rather than becoming hardened.
  if (path.size() > 1024) throw Error("Invalid derivation path.");
  std::vector<uint32_t> indexes;
  if (path.starts_with('m')) {
    path.remove_prefix(1);
    if (path.empty()) return indexes;
    if (!path.starts_with('/')) throw Error("Invalid derivation path.");
    path.remove_prefix(1);
  }
  while (true) {
    const size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    bool hardened = false;
    if (!part.empty() && (part.back() == '\'' || part.back() == 'H' || part.back() == 'h')) {
      hardened = true;
      part.remove_suffix(1);
    }
    uint32_t index = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || index >= kHardened) {
      throw Error("Invalid derivation path.");
    }
    indexes.push_back(hardened ? index + kHardened : index);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  if (indexes.size() > 255) throw Error("Invalid derivation path: too deep.");
  return indexes;
}

ExtendedKeyInfo childInfo(const ExtendedKeyInfo& parent, const CompressedPublicKey& parentKey, uint32_t index,
                          std::span<const uint8_t, 64> hmacOut) {
  // The depth is one byte in the serialised form, so a depth-255 parent has no child. The
  // fingerprint comes from the parent's public key, and bytes 32..63 of the HMAC output become the
  // chain code.
  if (parent.depth == 255) throw Error("Extended key is too deep.");
  ExtendedKeyInfo info;
  info.depth = static_cast<uint8_t>(parent.depth + 1);
  info.parentFingerprint = fingerprintOf(parentKey);
  info.childNumber = index;
  std::copy(hmacOut.begin() + 32, hmacOut.end(), info.chainCode.begin());
  return info;
}

// 78-byte serialisation: version, depth, parent fingerprint, child number,
// chain code, key (0 ‖ secret, or the compressed public key).
std::string serialize(uint32_t version, const ExtendedKeyInfo& info, std::span<const uint8_t, 33> key) {
  // Offsets: version 0, depth 4, fingerprint 5, child number 9, chain code 13 (32 bytes), key 45
  // (33 bytes); 4+1+4+4+32+33 = 78.
  SecretArray<kSerializedLength> data;
  uint8_t* p = data.data();
  putU32(p, version);
  p[4] = info.depth;
  putU32(p + 5, info.parentFingerprint);
  putU32(p + 9, info.childNumber);
  std::copy(info.chainCode.begin(), info.chainCode.end(), p + 13);
  std::copy(key.begin(), key.end(), p + 45);
  return base58CheckEncode(data.span());
}

// Decodes and checks everything common to both kinds; returns the 78 bytes.
SecretArray<kSerializedLength> deserialize(std::string_view text, uint32_t version, const char* kind,
                                           ExtendedKeyInfo& info) {
  // Each message carries this kind-specific prefix followed by a fixed reason, so the input text
  // never appears in it.
  const std::string prefix = std::string("Invalid extended ") + kind + " key: ";
  Bytes decoded;
  try {
    decoded = base58CheckDecode(text);
  } catch (const Error&) {
    throw Error(prefix + "bad encoding or checksum.");
  }
  SecretArray<kSerializedLength> data;
  const bool rightLength = decoded.size() == kSerializedLength;
  if (rightLength) std::copy(decoded.begin(), decoded.end(), data.bytes.begin());
  // The decoded copy is wiped on both paths, before the length error is thrown.
  secureWipe(decoded.data(), decoded.size());
  if (!rightLength) throw Error(prefix + "wrong length.");
  const uint8_t* p = data.data();
  if (getU32(p) != version) throw Error(prefix + "wrong version.");
  info.depth = p[4];
  info.parentFingerprint = getU32(p + 5);
  info.childNumber = getU32(p + 9);
  std::copy(p + 13, p + 45, info.chainCode.begin());
  // Only header fields are checked here. The key bytes from offset 45 are left to the caller,
  // which knows whether to expect 0 ‖ secret or a compressed point.
  if (info.depth == 0 && (info.parentFingerprint != 0 || info.childNumber != 0)) {
    throw Error(prefix + "master key with a parent.");
  }
  return data;
}

}  // namespace

// ---- XPrv ----------------------------------------------------------------

XPrv::XPrv(std::string_view seedHex) : XPrv([&] {
  // 128 hex characters are 64 bytes, the buffer's size; the 16-byte minimum is enforced by
  // fromSeed. The lambda lets the constructor delegate to the private one with the result.
  if (seedHex.size() > 128) throw Error("A seed is 16 to 64 bytes.");
  SecretArray<64> seed;
  const size_t length = seedHex.size() / 2;
  fromHexInto(seedHex, std::span<uint8_t>(seed.data(), length));
  return fromSeed(std::span<const uint8_t>(seed.data(), length));
}()) {}

XPrv XPrv::fromSeed(std::span<const uint8_t> seed) {
  // The left 32 bytes of the HMAC become the master secret and the right 32 the chain code. Depth,
  // fingerprint and child number keep their zero defaults. An Error from building the PrivateKey
  // is reported as a seed without a master key.
  if (seed.size() < 16 || seed.size() > 64) throw Error("A seed is 16 to 64 bytes.");
  static constexpr std::string_view kKey = "Bitcoin seed";
  SecretArray<64> out;
  HmacSha512(std::span(reinterpret_cast<const uint8_t*>(kKey.data()), kKey.size())).compute(seed, {}, out.span());
  ExtendedKeyInfo info;
  std::copy(out.bytes.begin() + 32, out.bytes.end(), info.chainCode.begin());
  try {
    return XPrv(PrivateKey(std::span<const uint8_t, 32>(out.data(), 32)), info);
  } catch (const Error&) {
    throw Error("This seed gives no valid master key.");
  }
}

XPrv XPrv::fromString(std::string_view text) {
  ExtendedKeyInfo info;
  SecretArray<kSerializedLength> data = deserialize(text, kXprvVersion, "private", info);
  // Byte 45 is the prefix before the 32-byte secret at offsets 46..77. An Error from building the
  // PrivateKey becomes the out-of-range message.
  if (data.bytes[45] != 0) throw Error("Invalid extended private key: bad key prefix.");
  try {
    return XPrv(PrivateKey(std::span<const uint8_t, 32>(data.data() + 46, 32)), info);
  } catch (const Error&) {
    throw Error("Invalid extended private key: key out of range.");
  }
}

std::string XPrv::toString() const {
  SecretArray<33> key;
  // The secret fills bytes 1..32 of the 33-byte key field, after the prefix byte at 0.
  std::copy(key_.secret().begin(), key_.secret().end(), key.bytes.begin() + 1);
  return serialize(kXprvVersion, info_, key.span());
}

XPrv XPrv::deriveChild(uint32_t index) const {
  // childInfo throws at depth 255 before any key arithmetic. The keypair holds the child secret
  // and is wiped once the PrivateKey has been built from it.
  HmacSha512 hmac(info_.chainCode);
  SecretArray<64> out;
  childHmac(hmac, &key_, key_.publicKey(), index, out.span());
  const ExtendedKeyInfo info = childInfo(info_, key_.publicKey(), index, out.span());
  secp256k1_keypair keypair = childKeypair(key_, out.data());
  XPrv child(PrivateKey::fromKeypair(keypair), info);
  secureWipe(&keypair, sizeof keypair);
  return child;
}

XPrv XPrv::derivePath(std::string_view path) const {
  // Indexes apply in order from this key, not from a master: "0/1" is child 1 of child 0, and "m"
  // returns a copy of this key.
  XPrv key = *this;
  for (uint32_t index : parsePath(path)) key = key.deriveChild(index);
  return key;
}

XPub XPrv::toPublic() const { return XPub(key_.publicKey(), info_); }

std::string XPrv::toXPub() const { return toPublic().toString(); }

// ---- XPub ----------------------------------------------------------------

XPub::XPub(const CompressedPublicKey& publicKey, const ExtendedKeyInfo& info)
    : compressed_(publicKey), info_(info) {
  // The point is parsed once and kept in point_, so derivation never re-parses the 33 bytes.
  if ((publicKey[0] != 2 && publicKey[0] != 3) ||
      secp256k1_ec_pubkey_parse(secpContext(), &point_, publicKey.data(), publicKey.size()) != 1) {
    throw Error("Invalid extended public key: not a point on the curve.");
  }
}

XPub XPub::fromString(std::string_view text) {
  ExtendedKeyInfo info;
  const SecretArray<kSerializedLength> data = deserialize(text, kXpubVersion, "public", info);
  CompressedPublicKey key;
  // Bytes 45..77 hold the compressed point; the constructor rejects a bad prefix or a point off
  // the curve.
  std::copy(data.bytes.begin() + 45, data.bytes.end(), key.begin());
  return XPub(key, info);
}

std::string XPub::toString() const { return serialize(kXpubVersion, info_, compressed_); }

XPub XPub::deriveChild(uint32_t index) const {
  HmacSha512 hmac(info_.chainCode);
  std::array<uint8_t, 64> out;
  // The null private key makes a hardened index throw. The point is copied before the tweak is
  // added, so point_ stays unchanged. The sum is serialised compressed into 33 bytes.
  childHmac(hmac, nullptr, compressed_, index, out);
  const ExtendedKeyInfo info = childInfo(info_, compressed_, index, out);
  secp256k1_pubkey point = point_;
  CompressedPublicKey child;
  size_t length = child.size();
  if (secp256k1_ec_pubkey_tweak_add(secpContext(), &point, out.data()) != 1 ||
      secp256k1_ec_pubkey_serialize(secpContext(), child.data(), &length, &point, SECP256K1_EC_COMPRESSED) != 1) {
    throw Error("Invalid child key index.");
  }
  return XPub(child, info);
}

XPub XPub::derivePath(std::string_view path) const {
  XPub key = *this;
  for (uint32_t index : parsePath(path)) key = key.deriveChild(index);
  return key;
}

// ---- batch derivers ---------------------------------------------------------

PrivateChildDeriver::PrivateChildDeriver(const XPrv& parent) : parent_(parent), hmac_(parent.info().chainCode) {}

PrivateKey PrivateChildDeriver::child(uint32_t index) {
  // Only non-hardened children are allowed: the HMAC input is the parent's public key, giving the
  // same tweak that PublicChildDeriver adds for this index. No ExtendedKeyInfo is built, which
  // saves a fingerprint hash per child. parent_ is a reference, so the XPrv must outlive the
  // deriver.
  if (index >= kHardened) throw Error("Invalid key index.");
  SecretArray<64> out;
  childHmac(hmac_, nullptr, parent_.privateKey().publicKey(), index, out.span());
  secp256k1_keypair keypair = childKeypair(parent_.privateKey(), out.data());
  PrivateKey key = PrivateKey::fromKeypair(keypair);
  secureWipe(&keypair, sizeof keypair);
  return key;
}

PublicChildDeriver::PublicChildDeriver(const XPub& parent) : parent_(parent), hmac_(parent.info().chainCode) {}

XOnlyPublicKey PublicChildDeriver::childXOnlyKey(uint32_t index) {
  // Rejects hardened indexes up front. The tweaked point is reduced to its x coordinate, with the
  // parity dropped (passed as null), and serialised as 32 bytes. The referenced XPub must outlive
  // the deriver.
  if (index >= kHardened) throw Error("Invalid key index.");
  std::array<uint8_t, 64> out;
  childHmac(hmac_, nullptr, parent_.publicKey(), index, out);
  secp256k1_pubkey point = parent_.point();
  secp256k1_xonly_pubkey xonly;
  XOnlyPublicKey key;
  if (secp256k1_ec_pubkey_tweak_add(secpContext(), &point, out.data()) != 1 ||
      secp256k1_xonly_pubkey_from_pubkey(secpContext(), &xonly, nullptr, &point) != 1 ||
      secp256k1_xonly_pubkey_serialize(secpContext(), key.data(), &xonly) != 1) {
    throw Error("Invalid child key index.");
  }
  return key;
}

}  // namespace tavro::sdk
