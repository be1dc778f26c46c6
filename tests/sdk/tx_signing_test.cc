/*
 * Tests signTransaction and the checks around it. signatureFault reports an unsigned or coinless
 * input by its index, verifyTransactionSignatures checks each input's signature against its spent
 * coin, and signScriptHash signs a given hash directly. spendFrom alternates inputs between two
 * owners, so signing must pick the right key for each input from the keys offered, and manyKeys
 * provides long key lists for that search. Signing needs every input's utxo attached.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sdk/create_transaction.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/schnorr.h"
#include "sdk/sighash.h"
#include "sdk/signing.h"
#include "tx_fixtures.h"

namespace tavro::sdk {
namespace {

using ::testing::HasSubstr;
using ::testing::Optional;
using testing::coinOf;
using testing::testKey;

// Keys numbered from 1, distinct from testKey's.
std::vector<PrivateKey> manyKeys(uint32_t count) {
  std::vector<PrivateKey> keys;
  keys.reserve(count);
  for (uint32_t n = 1; n <= count; ++n) {
    std::array<uint8_t, 32> secret{};
    secret[0] = 0x33;
    // Writes n big-endian into the last four secret bytes. For example, n = 1234 = 0x04D2 puts
    // 0x04 at byte 30 and 0xD2 at byte 31, while the first byte 0x33 keeps these keys apart from
    // testKey's.
    for (int i = 0; i < 4; ++i) secret[28 + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
    keys.emplace_back(std::span<const uint8_t, 32>(secret));
  }
  return keys;
}

// Coins alternating between two owners, paid to one output.
Transaction spendFrom(const PrivateKey& a, const PrivateKey& b, size_t inputs) {
  std::vector<UtxoEntry> coins;
  // Even inputs belong to a and odd inputs to b; outpoint number i gives each coin its own
  // outpoint.
  for (size_t i = 0; i < inputs; ++i) coins.push_back(coinOf(i % 2 ? b : a, 100'000'000, static_cast<uint32_t>(i)));
  const std::vector<PaymentOutput> outputs = {{a.toAddress("devnet").toString(), 90'000'000}};
  return createTransaction(coins, outputs, 0);
}

TEST(TxSigning, TwoMatchingKeysAmongTwoThousandSignEveryInput) {
  const std::vector<PrivateKey> keys = manyKeys(2000);
  // Among 2000 offered keys, keys[1234] owns the 40 even inputs and keys[17] the 40 odd ones.
  const Transaction tx = spendFrom(keys[1234], keys[17], 80);
  const Transaction signedTx = signTransaction(tx, keys, true);

  EXPECT_EQ(signatureFault(signedTx), std::nullopt);
  EXPECT_TRUE(verifyTransactionSignatures(signedTx));
  // Signing changes only the signature scripts, which the id leaves out.
  EXPECT_EQ(transactionId(signedTx), transactionId(tx));
  const SignatureHasher hasher(signedTx);
  for (size_t i = 0; i < signedTx.inputs.size(); ++i) {
    const Bytes& script = signedTx.inputs[i].signatureScript;
    // 66 bytes: a leading 0x41, the 64-byte signature, and the sighash type.
    ASSERT_EQ(script.size(), 66u);
    EXPECT_EQ(script.front(), 0x41);
    EXPECT_EQ(script.back(), kSigHashAll);
    const PrivateKey& owner = i % 2 ? keys[17] : keys[1234];
    // Checks the signature directly against this input's hash, independent of
    // verifyTransactionSignatures.
    EXPECT_TRUE(schnorrVerify(owner.xOnlyPublicKey(), hasher.hash(i),
                              std::span<const uint8_t, 64>(script.data() + 1, 64)))
        << "input " << i;
  }
}

TEST(TxSigning, TamperingBreaksVerification) {
  const PrivateKey a = testKey(1), b = testKey(2);
  const std::vector<PrivateKey> keys = {a, b};
  const Transaction signedTx = signTransaction(spendFrom(a, b, 3), keys, true);
  ASSERT_TRUE(verifyTransactionSignatures(signedTx));

  // Each edit alters one signed item: an output, a spent amount, the signature bytes, the sighash
  // byte, which signature sits at which input, a sequence, the payload, or the set of inputs.
  const std::vector<std::pair<const char*, void (*)(Transaction&)>> edits = {
      {"output value", [](Transaction& t) { t.outputs[0].value -= 1; }},
      {"output script", [](Transaction& t) { t.outputs[0].scriptPublicKey.script[5] ^= 1; }},
      {"spent amount", [](Transaction& t) { t.inputs[1].utxo->amount += 1; }},
      {"signature byte", [](Transaction& t) { t.inputs[2].signatureScript[10] ^= 1; }},
      {"sighash type", [](Transaction& t) { t.inputs[0].signatureScript.back() = 0x02; }},
      {"swapped signatures", [](Transaction& t) { std::swap(t.inputs[0].signatureScript, t.inputs[2].signatureScript); }},
      {"sequence", [](Transaction& t) { t.inputs[0].sequence = 1; }},
      {"payload", [](Transaction& t) { t.payload = {1}; }},
      {"extra input", [](Transaction& t) { t.inputs.push_back(t.inputs[0]); t.inputs.back().previousOutpoint.index = 99; }},
  };
  for (const auto& [name, edit] : edits) {
    Transaction changed = signedTx;
    edit(changed);
    EXPECT_FALSE(verifyTransactionSignatures(changed)) << name;
  }
}

TEST(TxSigning, InputsWithoutAnOfferedKeyStayUnsigned) {
  const PrivateKey a = testKey(1), b = testKey(2);
  // Only a is offered, so b's inputs 1 and 3 stay empty.
  const Transaction signedTx = signTransaction(spendFrom(a, b, 4), std::span(&a, 1), true);
  EXPECT_EQ(signedTx.inputs[0].signatureScript.size(), 66u);
  EXPECT_TRUE(signedTx.inputs[1].signatureScript.empty());
  EXPECT_THAT(signatureFault(signedTx), Optional(std::string("Input 1 is not signed")));

  Transaction noCoin = spendFrom(a, b, 2);
  noCoin.inputs[1].utxo.reset();
  // Signing throws on the coinless input even though its owner's key is not offered.
  EXPECT_THROW(signTransaction(noCoin, std::span(&a, 1), true), Error);
  Transaction signedNoCoin = signedTx;
  signedNoCoin.inputs[0].utxo.reset();
  // Input 0 is signed but has lost its coin, and that is reported in place of the unsigned input
  // 1.
  EXPECT_THAT(signatureFault(signedNoCoin), Optional(std::string("Input 0 has no spent coin attached")));
}

TEST(TxSigning, AcceptsKeysAsHexText) {
  const PrivateKey a = testKey(7), b = testKey(8);
  // The keys are given in reverse owner order, so matching goes by key, not by position.
  const std::vector<std::string> hexKeys = {b.toString(), a.toString()};
  EXPECT_TRUE(verifyTransactionSignatures(signTransaction(spendFrom(a, b, 2), hexKeys, true)));
  const std::vector<std::string> badKeys = {"zz"};
  EXPECT_THROW(signTransaction(spendFrom(a, b, 2), badKeys, true), Error);
}

TEST(TxSigning, SignScriptHashGivesTheSignatureScriptOfTheHash) {
  const PrivateKey key = testKey(9);
  // The hash mixes upper and lower case, and the script must come back all lower case.
  const std::string hashHex = "00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff";
  const std::string script = signScriptHash(hashHex, key);
  // 132 hex characters make 66 bytes: 0x41, the 64 signature bytes, and 0x01.
  ASSERT_EQ(script.size(), 132u);
  EXPECT_EQ(script.substr(0, 2), "41");
  EXPECT_EQ(script.substr(130), "01");
  EXPECT_EQ(script, toHex(fromHex(script)));  // lower case
  const Bytes signature = fromHex(script.substr(2, 128));
  EXPECT_TRUE(schnorrVerify(key.xOnlyPublicKey(), fromHex(hashHex), std::span<const uint8_t, 64>(signature.data(), 64)));

  // An empty hash, a short one, and one that is not hex each throw.
  for (const char* bad : {"", "0011", "zz112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"}) {
    EXPECT_THROW(signScriptHash(bad, key), Error) << bad;
  }
}

}  // namespace
}  // namespace tavro::sdk
