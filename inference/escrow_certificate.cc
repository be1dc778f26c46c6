/*
 * Signs and checks escrow delegation certificates. Both directions normalise the escrow key first,
 * then hash the fixed tag and the 32 key bytes with BLAKE2b-256. Signing goes through the SDK's
 * script-hash signer and cuts the bare 64-byte signature out of the script it returns. Verifying
 * parses the address, requires a public-key address, and checks the signature against the
 * address's 32-byte payload.
 */
#include "inference/escrow_certificate.h"

#include <algorithm>

#include "inference/hex_text.h"
#include "sdk/address.h"
#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/schnorr.h"
#include "sdk/signing.h"
#include "tavro/build_settings.h"

namespace tavro::inference {
namespace {

// 132 hex characters are 66 bytes: one push byte, the 64-byte signature and one sighash-type byte.
constexpr size_t kSignatureScriptHexLength = 132;
constexpr size_t kCertificateHexLength = 128;

constexpr std::string_view kDelegationTag = tavro::build::kEscrowDelegationTag;
static_assert(kDelegationTag.size() == 23, "the escrow delegation tag is 23 bytes");

// Trims only ASCII white space; unlike coinbase tag trimming, 0xa0 is kept here.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string normaliseEscrowKey(std::string_view escrowKey) {
  while (!escrowKey.empty() && isSpace(escrowKey.front())) escrowKey.remove_prefix(1);
  while (!escrowKey.empty() && isSpace(escrowKey.back())) escrowKey.remove_suffix(1);
  std::string key = asciiLower(escrowKey);
  if (!isLowerHex64(key)) throw Error(std::string(kEscrowKeyFormatMessage));
  return key;
}

sdk::Hash32 escrowDelegationDigest(std::string_view normalisedEscrowKey) {
  // The argument is expected to be normalised already, so it is exactly the 64 hex characters that
  // this 32-byte decode needs.
  const std::array<uint8_t, 32> key = sdk::fromHexFixed<32>(normalisedEscrowKey);
  sdk::Blake2b256 hash;
  hash.update({reinterpret_cast<const uint8_t*>(kDelegationTag.data()), kDelegationTag.size()});
  hash.update(key);
  return hash.finish();
}

std::string signEscrowCertificate(std::string_view escrowKey, const sdk::PrivateKey& addressKey) {
  const sdk::Hash32 digest = escrowDelegationDigest(normaliseEscrowKey(escrowKey));
  // The digest is passed as hex text because that is the form the SDK's script-hash signer takes.
  const std::string signature = sdk::signScriptHash(sdk::toHex(digest), addressKey);
  if (signature.size() != kSignatureScriptHexLength) throw Error("Unexpected signature length from the SDK.");
  // Drop the push-opcode byte in front and the sighash-type byte behind.
  return signature.substr(2, kCertificateHexLength);
}

bool verifyEscrowCertificate(std::string_view certificate, std::string_view escrowKey, std::string_view address) {
  try {
    if (certificate.size() != kCertificateHexLength) return false;
    const std::array<uint8_t, 64> signature = sdk::fromHexFixed<64>(certificate);
    const sdk::Address parsed(address);
    // Only public-key addresses carry the 32-byte key the signature is checked against, so every
    // other version gives false.
    if (parsed.version() != sdk::AddressVersion::PubKey) return false;
    const sdk::Hash32 digest = escrowDelegationDigest(normaliseEscrowKey(escrowKey));
    return sdk::schnorrVerify(std::span<const uint8_t, 32>(parsed.payload().data(), 32), digest, signature);
  } catch (const Error&) {
    return false;
  }
}

std::string escrowCertFlag(std::string_view certificate) { return "--escrow-cert " + std::string(certificate); }

}  // namespace tavro::inference
