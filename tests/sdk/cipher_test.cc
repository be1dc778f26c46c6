/*
 * These tests cover the password-sealed text used to store a phrase: "tvx1:" followed by a hex
 * body. From the offsets read here, the body holds a 16-byte salt, a little-endian pass count at
 * bytes 16–17, the memory cost from byte 20 and a 24-byte nonce at bytes 24–47, with the
 * ciphertext after that. Derived keys go into a cache that the fixture clears before and after
 * each test, so no test sees another test's keys. Every kind of failure, from a wrong password to
 * malformed text, must raise the same kDecryptionFailed message.
 */
#include <gtest/gtest.h>

#include "sdk/cipher.h"
#include "sdk/error.h"
#include "sdk/hex.h"

namespace tavro::sdk {
namespace {

// Cheap Argon2id cost for tests of everything but the production cost.
constexpr KdfCost kFast{1, 8};

class StoredPhrase : public ::testing::Test {
 protected:
  void SetUp() override { clearKeyCache(); }
  void TearDown() override { clearKeyCache(); }

  // Fails the test if decryption succeeds, and otherwise requires exactly kDecryptionFailed.
  static void expectDecryptionFails(std::string_view text, std::string_view password) {
    try {
      decryptXChaCha20Poly1305(text, password);
      ADD_FAILURE() << "decrypted " << text;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), kDecryptionFailed);
    }
  }

  const std::string phrase = "legal winner thank year wave sausage worth useful legal winner thank yellow";
};

TEST_F(StoredPhrase, RoundTripsAtProductionCost) {
  const std::string text = encryptXChaCha20Poly1305(phrase, "hunter2");
  EXPECT_TRUE(text.starts_with("tvx1:"));
  EXPECT_EQ(text.find(phrase), std::string::npos);
  EXPECT_EQ(decryptXChaCha20Poly1305(text, "hunter2"), phrase);  // key from the cache
  clearKeyCache();
  // After clearing the cache, the key comes again from Argon2id at the recorded cost.
  EXPECT_EQ(decryptXChaCha20Poly1305(text, "hunter2"), phrase);  // key derived again
  // The cost is recorded in the text.
  const Bytes body = fromHex(text.substr(5));
  // Passes are read as a 16-bit little-endian value and memory as a 24-bit one.
  EXPECT_EQ(body[16] | body[17] << 8, static_cast<int>(kStoredPhraseKdfCost.passes));
  EXPECT_EQ(body[20] | body[21] << 8 | body[22] << 16, static_cast<int>(kStoredPhraseKdfCost.memoryKiB));
}

TEST_F(StoredPhrase, WrongPasswordFailsEvenWithAnotherKeyCached) {
  const std::string text = encryptXChaCha20Poly1305(phrase, "right", kFast);
  // With the right key cached, wrong, empty or slightly different passwords must still fail, so
  // the cache never hands out a key for another password.
  expectDecryptionFails(text, "wrong");
  expectDecryptionFails(text, "");
  expectDecryptionFails(text, "right ");
  EXPECT_EQ(decryptXChaCha20Poly1305(text, "right"), phrase);
  clearKeyCache();
  expectDecryptionFails(text, "wrong");
  EXPECT_EQ(decryptXChaCha20Poly1305(text, "right"), phrase);
}

TEST_F(StoredPhrase, EveryAlteredByteFails) {
  const std::string text = encryptXChaCha20Poly1305(phrase, "pw", kFast);
  const Bytes body = fromHex(text.substr(5));
  for (size_t i = 0; i < body.size(); ++i) {
    Bytes altered = body;
    // Flipping one bit in each position in turn covers salt, cost, nonce, ciphertext and tag.
    altered[i] ^= 0x01;
    // A changed salt or cost misses the key cache; any other change meets the
    // cached key and must still fail authentication.
    expectDecryptionFails("tvx1:" + toHex(altered), "pw");
  }
  EXPECT_EQ(decryptXChaCha20Poly1305(text, "pw"), phrase);
}

TEST_F(StoredPhrase, FreshSaltAndNonceEveryCall) {
  const std::string a = encryptXChaCha20Poly1305(phrase, "pw", kFast);
  const std::string b = encryptXChaCha20Poly1305(phrase, "pw", kFast);
  const Bytes ba = fromHex(a.substr(5)), bb = fromHex(b.substr(5));
  // Two calls with equal input must differ in both the salt and the nonce.
  EXPECT_NE(Bytes(ba.begin(), ba.begin() + 16), Bytes(bb.begin(), bb.begin() + 16));            // salt
  EXPECT_NE(Bytes(ba.begin() + 24, ba.begin() + 48), Bytes(bb.begin() + 24, bb.begin() + 48));  // nonce
  EXPECT_EQ(decryptXChaCha20Poly1305(a, "pw"), decryptXChaCha20Poly1305(b, "pw"));
}

TEST_F(StoredPhrase, MalformedTextsFailWithTheSameMessage) {
  const std::string good = encryptXChaCha20Poly1305(phrase, "pw", kFast);
  Bytes costly = fromHex(good.substr(5));
  costly[20] = costly[21] = costly[22] = costly[23] = 0xff;  // ~4 TiB of Argon2 memory
  // Cases in order: empty text, a bare prefix, a wrong version prefix, odd hex, a body cut to 40
  // bytes, an extra byte, an oversized cost, non-hex digits, over four million hex characters, and
  // a missing prefix.
  const std::string cases[] = {
      "",
      "tvx1:",
      "tvx2:" + good.substr(5),
      good.substr(0, good.size() - 1),
      good.substr(0, 5 + 2 * 40),
      good + "00",
      "tvx1:" + toHex(costly),
      "tvx1:" + std::string(2 * 64, 'g'),
      "tvx1:" + std::string(4 << 20, '0'),
      good.substr(5),
  };
  for (const std::string& bad : cases) expectDecryptionFails(bad, "pw");
}

TEST_F(StoredPhrase, BuildingBlocks) {
  // A salt of 1, 2, 3 with the remaining bytes zero.
  const std::array<uint8_t, kSaltBytes> salt{1, 2, 3};
  const SymmetricKey key = deriveKey("pw", salt, kFast);
  // The same password, salt and cost give the same key. Changing the salt or the pass count
  // changes it.
  EXPECT_EQ(deriveKey("pw", salt, kFast).bytes, key.bytes);
  EXPECT_NE(deriveKey("pw", std::array<uint8_t, kSaltBytes>{9}, kFast).bytes, key.bytes);
  EXPECT_NE(deriveKey("pw", salt, KdfCost{2, 8}).bytes, key.bytes);
  // Zero passes, 4 KiB of memory (8 is accepted above) and one pass over kMaxKdfPasses are all
  // refused.
  EXPECT_THROW(deriveKey("pw", salt, KdfCost{0, 8}), Error);
  EXPECT_THROW(deriveKey("pw", salt, KdfCost{1, 4}), Error);
  EXPECT_THROW(deriveKey("pw", salt, KdfCost{kMaxKdfPasses + 1, 8}), Error);

  const Bytes plain = {1, 2, 3, 4};
  const Bytes aad = {9};
  const Bytes sealed = seal(key, plain, aad);
  // The sealed bytes are the nonce, then the ciphertext, which is as long as the plaintext, then
  // the tag.
  EXPECT_EQ(sealed.size(), kNonceBytes + plain.size() + kTagBytes);
  EXPECT_EQ(open(key, sealed, aad).bytes, plain);
  // The additional data is authenticated, so opening without it fails.
  EXPECT_THROW(open(key, sealed), Error);
  // One byte shorter than a nonce plus a tag is refused.
  EXPECT_THROW(open(key, std::span(sealed).first(kNonceBytes + kTagBytes - 1), aad), Error);
  SymmetricKey other = key;
  other.bytes[0] ^= 1;
  EXPECT_THROW(open(other, sealed, aad), Error);
  // An empty plaintext seals and opens back to zero bytes.
  EXPECT_EQ(open(key, seal(key, {}, {}), {}).size(), 0u);
}

}  // namespace
}  // namespace tavro::sdk
