/*
 * Checks Schnorr signing and verification against the BIP-340 vector file, then against fresh
 * randomised signatures, and checks that PrivateKey parses hex strictly. bip340Rows turns the CSV
 * lines into rows, and the first test replays them. Rows with a secret key check key derivation
 * and signing with the given auxiliary bytes, and every row checks what verify answers.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/keys.h"
#include "sdk/schnorr.h"
#include "key_vectors.h"

namespace tavro::sdk {
namespace {

struct Row {
  std::string index, secretKey, publicKey, aux, message, signature;
  bool valid = false;
};

std::vector<Row> bip340Rows() {
  std::vector<Row> rows;
  const auto lines = testing::dataLines(testing::readDataFile("bip340-vectors.csv"));
  // Starts at 1 to skip the header line; blank lines are skipped too.
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    std::vector<std::string> fields;
    std::istringstream in(lines[i]);
    // Splits on commas only, so fields.at throws for a line with fewer than seven fields.
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    Row row{fields.at(0), fields.at(1), fields.at(2), fields.at(3), fields.at(4), fields.at(5)};
    row.valid = fields.at(6) == "TRUE";
    rows.push_back(row);
  }
  return rows;
}

TEST(Schnorr, PassesEveryBip340Row) {
  const auto rows = bip340Rows();
  // Checking the row count catches a file that was shortened or misread.
  ASSERT_EQ(rows.size(), 19u);
  for (const Row& row : rows) {
    SCOPED_TRACE("row " + row.index);
    const Bytes message = fromHex(row.message);
    const auto publicKey = fromHexFixed<32>(row.publicKey);
    const auto signature = fromHexFixed<64>(row.signature);
    // Rows without a secret key are verify-only vectors.
    if (!row.secretKey.empty()) {
      const PrivateKey key(row.secretKey);
      EXPECT_EQ(key.xOnlyPublicKey(), publicKey);
      EXPECT_EQ(schnorrSign(key, message, fromHexFixed<32>(row.aux)), signature);
    }
    EXPECT_EQ(schnorrVerify(publicKey, message, signature), row.valid);
  }
}

TEST(Schnorr, RandomisedSignaturesVerifyAndBindKeyAndMessage) {
  const PrivateKey key("b7e200be023d6c97e7e8f602a621915d455948d5b475ab4191cd9ebb7bc7374a");
  const PrivateKey other("c904a278bf522267c5355a1b05b105089036d75769f977527f0aad3b5eb8ec38");
  Hash32 message{};
  message[0] = 7;
  const SchnorrSignature a = schnorrSign(key, message);
  const SchnorrSignature b = schnorrSign(key, message);
  // The same key and message signed twice give different signatures, and both must still verify.
  EXPECT_NE(a, b);  // fresh auxiliary randomness each time
  EXPECT_TRUE(schnorrVerify(key.xOnlyPublicKey(), message, a));
  EXPECT_TRUE(schnorrVerify(key.xOnlyPublicKey(), message, b));
  EXPECT_FALSE(schnorrVerify(other.xOnlyPublicKey(), message, a));
  // Flipping one bit of the message must break the signature.
  message[31] ^= 1;
  EXPECT_FALSE(schnorrVerify(key.xOnlyPublicKey(), message, a));
}

TEST(PrivateKey, RejectsBadInputWithoutEchoingIt) {
  const std::string order = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
  // Too short, too long, a non-hex character, zero, the value named order, one above it, and all
  // f's. Each must fail with the same message, which never includes the input.
  const std::string cases[] = {
      "",
      std::string(63, '1'),
      std::string(65, '1'),
      std::string(63, '1') + "g",
      std::string(64, '0'),
      order,
      "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364142",
      std::string(64, 'f'),
  };
  for (const std::string& bad : cases) {
    try {
      PrivateKey key(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Invalid private key.");
    }
  }
  // One below order is the largest accepted value and 1 the smallest. toString gives back 64
  // lowercase digits, leading zeros included.
  const std::string largest = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140";
  EXPECT_EQ(PrivateKey(largest).toString(), largest);
  EXPECT_EQ(PrivateKey(std::string(63, '0') + "1").toString(), std::string(63, '0') + "1");
}

TEST(PrivateKey, UpperCaseHexAndCopiesKeepTheSameKey) {
  const std::string hex = "b7e200be023d6c97e7e8f602a621915d455948d5b475ab4191cd9ebb7bc7374a";
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Built inside an optional so the original can be destroyed while the copy is still in use.
  std::optional<PrivateKey> original(std::in_place, upper);
  const PrivateKey copy = *original;
  original.reset();  // the copy must not share the wiped storage
  EXPECT_EQ(copy.toString(), hex);
  EXPECT_EQ(toHex(copy.xOnlyPublicKey()), "dff1d77f2a671c5f36183726db2341be58feae1da2deced843240f7b502ba659");
  // Dropping the first byte of publicKey() leaves exactly the x-only key.
  EXPECT_EQ(toHex(std::span(copy.publicKey()).subspan(1)), toHex(copy.xOnlyPublicKey()));
  Hash32 message{};
  EXPECT_TRUE(schnorrVerify(copy.xOnlyPublicKey(), message, schnorrSign(copy, message)));
}

}  // namespace
}  // namespace tavro::sdk
