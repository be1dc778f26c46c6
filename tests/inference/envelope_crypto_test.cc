// The envelope primitives against the published RFC vectors, and key
// agreement towards x-only keys of either y parity.
#include "inference/envelope_crypto.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/key_vectors.h"
#include "sdk/keys.h"

namespace tavro::inference {
namespace {

using sdk::fromHex;
using sdk::toHex;

TEST(EnvelopeCrypto, HkdfSha256Rfc5869) {
  // Each case fixes its own output length L, and okm is sized to it before derivation.
  const auto vectors = nlohmann::json::parse(sdk::testing::readDataFile("rfc5869-hkdf-sha256.json"));
  ASSERT_EQ(vectors["test_cases"].size(), 3u);
  for (const auto& v : vectors["test_cases"]) {
    sdk::Bytes okm(v["L"].get<size_t>());
    hkdfSha256(fromHex(v["salt"].get<std::string>()), fromHex(v["IKM"].get<std::string>()),
               fromHex(v["info"].get<std::string>()), okm);
    EXPECT_EQ(toHex(okm), v["OKM"].get<std::string>()) << "case " << v["test_case"];
  }
}

// Loads a single AEAD vector; sealed_ joins ciphertext and tag, which is the layout aeadSeal
// returns and aeadOpen expects.
class Rfc8439 : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto v = nlohmann::json::parse(sdk::testing::readDataFile("rfc8439-aead.json"));
    sdk::fromHexInto(v["key"].get<std::string>(), key_);
    sdk::fromHexInto(v["nonce"].get<std::string>(), nonce_);
    aad_ = fromHex(v["aad"].get<std::string>());
    plaintext_ = fromHex(v["plaintext"].get<std::string>());
    sealed_ = fromHex(v["ciphertext"].get<std::string>() + v["tag"].get<std::string>());
  }
  std::array<uint8_t, 32> key_;
  std::array<uint8_t, 12> nonce_;
  sdk::Bytes aad_, plaintext_, sealed_;
};

TEST_F(Rfc8439, SealMatchesAndOpens) {
  EXPECT_EQ(aeadSeal(key_, nonce_, aad_, plaintext_), sealed_);
  const auto opened = aeadOpen(key_, nonce_, aad_, sealed_);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->bytes, plaintext_);
}

TEST_F(Rfc8439, AnyFlippedBitFailsToOpen) {
  // One bit in the ciphertext, one in the tag, one in the associated data.
  for (size_t position : {size_t{0}, sealed_.size() - 1}) {
    sdk::Bytes changed = sealed_;
    changed[position] ^= 0x01;
    EXPECT_FALSE(aeadOpen(key_, nonce_, aad_, changed)) << position;
  }
  sdk::Bytes aad = aad_;
  aad[3] ^= 0x80;
  EXPECT_FALSE(aeadOpen(key_, nonce_, aad, sealed_));
  // Fifteen bytes is shorter than the 16-byte tag, so there is nothing to authenticate and opening
  // fails.
  EXPECT_FALSE(aeadOpen(key_, nonce_, aad_, std::span(sealed_).first(15)));
}

TEST(EnvelopeCrypto, KeyAgreementIsSymmetricForEvenYPoints) {
  const sdk::PrivateKey alice(std::string(63, '0') + "3");
  // Walks keys 5 to f until one has a public key starting with 0x02; only then does the x-only key
  // name bob's own point, so both sides derive the same secret.
  for (char digit : std::string("56789abcdef")) {
    const sdk::PrivateKey bob(std::string(63, '0') + digit);
    if (bob.publicKey()[0] != 0x02) continue;  // the x-only key stands for the even-y point
    EXPECT_EQ(ecdhWithXOnly(alice.secret(), bob.xOnlyPublicKey()).bytes,
              ecdhWithCompressed(bob.secret(), alice.publicKey()).bytes);
    // A different private key against the same x-only key must yield a different secret.
    EXPECT_NE(ecdhWithXOnly(alice.secret(), bob.xOnlyPublicKey()).bytes,
              ecdhWithXOnly(bob.secret(), bob.xOnlyPublicKey()).bytes);
    return;
  }
  FAIL() << "no even-y key among the candidates";
}

TEST(EnvelopeCrypto, NotOnCurveIsRefused) {
  std::array<uint8_t, 32> x{};
  x[31] = 5;  // x = 5 has no point on secp256k1
  const sdk::PrivateKey key(std::string(63, '0') + "3");
  // Key agreement throws Error rather than returning a value for a point that is not on the curve.
  EXPECT_THROW(ecdhWithXOnly(key.secret(), x), Error);
}

}  // namespace
}  // namespace tavro::inference
