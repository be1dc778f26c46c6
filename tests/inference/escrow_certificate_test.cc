// Escrow delegation certificates: key forms, the digest, signing and
// verification against the bound address only.
#include "inference/escrow_certificate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/keys.h"
#include "tavro/build_settings.h"

namespace tavro::inference {
namespace {

using ::testing::ThrowsMessage;

// Exercises the escrow key checks, the delegation digest and the certificate helpers.
// normaliseEscrowKey turns a pasted key into canonical lowercase hex, and escrowDelegationDigest
// hashes a fixed tag with that key. signEscrowCertificate signs the digest with a payout key, and
// verifyEscrowCertificate accepts the certificate only for that key's address and the same escrow
// key. kEscrow is the canonical form the tests compare against: 64 lowercase hex characters.
const std::string kEscrow = "66aef947" + std::string(56, 'c');

TEST(EscrowKeyForms, AcceptedAndRefused) {
  // Surrounding spaces, tabs and newlines are trimmed and upper case is lowered, so this padded
  // upper-case copy normalises to kEscrow.
  EXPECT_EQ(normaliseEscrowKey("  \t66AEF947" + std::string(56, 'C') + " \n"), kEscrow);
  // Each refused form fails the same check: 63 or 65 characters, a 0x prefix (not stripped, even
  // when the total is 64), a non-hex digit, the empty string, and a space inside the key.
  for (const std::string& bad :
       {kEscrow.substr(1), kEscrow + "0", "0x" + kEscrow.substr(2), "0x" + kEscrow, kEscrow.substr(1) + "g",
        std::string(), kEscrow.substr(0, 32) + " " + kEscrow.substr(33)}) {
    EXPECT_THAT([&] { normaliseEscrowKey(bad); },
                ThrowsMessage<Error>("The escrow key must be 64 hex characters — copy the line the miner prints at "
                                     "startup."))
        << bad;
  }
}

TEST(EscrowDelegation, DigestIsBlake2bOfTagAndKey) {
  const std::string tag = tavro::build::kEscrowDelegationTag;
  // Pinning the tag at 23 bytes makes the message 55 bytes (23 of tag plus 32 of key) and catches
  // any change to the build setting.
  ASSERT_EQ(tag.size(), 23u);
  sdk::Bytes message(tag.begin(), tag.end());
  const sdk::Bytes key = sdk::fromHex(kEscrow);
  message.insert(message.end(), key.begin(), key.end());
  EXPECT_EQ(escrowDelegationDigest(kEscrow), sdk::blake2b256(message));
}

class EscrowCertificate : public ::testing::Test {
 protected:
  const sdk::PrivateKey payout_{std::string(62, '0') + "1f"};
  const sdk::PrivateKey other_{std::string(62, '0') + "20"};
  const std::string address_ = payout_.toAddress("mainnet").toString();
  const std::string otherAddress_ = other_.toAddress("mainnet").toString();
};

TEST_F(EscrowCertificate, VerifiesOnlyAgainstItsAddressAndKey) {
  const std::string cert = signEscrowCertificate(" " + sdk::toHex(sdk::fromHex(kEscrow)) + " ", payout_);
  // 128 hex characters is the 64-byte signature; the key was given padded and round-tripped,
  // showing that signing normalises the key just as verification does.
  ASSERT_EQ(cert.size(), 128u);
  EXPECT_TRUE(verifyEscrowCertificate(cert, kEscrow, address_));
  EXPECT_TRUE(verifyEscrowCertificate(cert, "66AEF947" + std::string(56, 'C'), address_));
  // The address is not part of the digest, so it is verification that ties the certificate to the
  // signer's address.
  EXPECT_FALSE(verifyEscrowCertificate(cert, kEscrow, otherAddress_));
  EXPECT_FALSE(verifyEscrowCertificate(cert, std::string(64, 'c'), address_));
  EXPECT_EQ(escrowCertFlag(cert), "--escrow-cert " + cert);

  // A second certificate for the other address verifies there, and only there.
  const std::string otherCert = signEscrowCertificate(kEscrow, other_);
  EXPECT_TRUE(verifyEscrowCertificate(otherCert, kEscrow, otherAddress_));
  EXPECT_FALSE(verifyEscrowCertificate(otherCert, kEscrow, address_));
}

TEST_F(EscrowCertificate, MalformedInputVerifiesFalse) {
  const std::string cert = signEscrowCertificate(kEscrow, payout_);
  std::string flipped = cert;
  // Flipping between '0' and '1' keeps the text valid hex, so this case fails on the signature
  // itself rather than on parsing.
  flipped[10] = flipped[10] == '0' ? '1' : '0';
  for (const auto& [c, key, address] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {flipped, kEscrow, address_},
           {cert.substr(2), kEscrow, address_},
           {cert + "00", kEscrow, address_},
           {cert, "0x" + kEscrow.substr(2), address_},
           {cert, kEscrow, "tavro:not-an-address"},
       }) {
    // Each malformed case yields false rather than an exception: an altered signature, one byte
    // short, one byte long, a prefixed key and an unparsable address.
    EXPECT_FALSE(verifyEscrowCertificate(c, key, address)) << c << " " << key << " " << address;
  }
  // Signing, unlike verifying, throws on a malformed escrow key (here 62 characters) with the
  // shared format message.
  EXPECT_THAT([&] { signEscrowCertificate(kEscrow.substr(2), payout_); },
              ThrowsMessage<Error>(kEscrowKeyFormatMessage.data()));
}

}  // namespace
}  // namespace tavro::inference
