/*
 * Tests createTransaction and the script helpers. createTransaction checks amounts and addresses,
 * then turns UTXO entries and payments into an unsigned transaction with one input per entry and
 * one output per payment. The script tests check that pay-to-address scripts and signature scripts
 * round-trip through their parsers and that other shapes are refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sdk/address.h"
#include "sdk/create_transaction.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/script.h"
#include "tx_fixtures.h"

namespace tavro::sdk {
namespace {

using ::testing::HasSubstr;
using testing::coinOf;
using testing::testKey;

TEST(TxCreate, SpendsExactlyTheEntriesIntoExactlyTheOutputs) {
  const PrivateKey a = testKey(1), b = testKey(2);
  // The second coinOf argument is the amount: 600 in, 490 out and a priority fee of 10. The
  // remaining 100 produces no change output, since only the listed outputs are written.
  std::vector<UtxoEntry> coins = {coinOf(a, 300, 5), coinOf(b, 200, 1), coinOf(a, 100, 9)};
  coins[1].isCoinbase = true;
  const std::vector<PaymentOutput> outputs = {{b.toAddress("mainnet").toString(), 250},
                                              {a.toAddress("mainnet").toString(), 240}};
  const Transaction tx = createTransaction(coins, outputs, 10);

  ASSERT_EQ(tx.inputs.size(), 3u);
  // Inputs keep entry order and are unsigned: sequence 0, one sig op, an empty signature script,
  // and the entry copied onto the input, including the coinbase flag set above.
  for (size_t i = 0; i < coins.size(); ++i) {
    EXPECT_EQ(tx.inputs[i].previousOutpoint, coins[i].outpoint);
    EXPECT_EQ(tx.inputs[i].sequence, 0u);
    EXPECT_EQ(tx.inputs[i].sigOpCount, 1);
    EXPECT_TRUE(tx.inputs[i].signatureScript.empty());
    EXPECT_EQ(tx.inputs[i].utxo, coins[i]);
  }
  ASSERT_EQ(tx.outputs.size(), 2u);
  EXPECT_EQ(tx.outputs[0].value, 250u);
  EXPECT_EQ(tx.outputs[0].scriptPublicKey, payToPublicKeyScript(b.xOnlyPublicKey()));
  EXPECT_EQ(tx.outputs[1].scriptPublicKey, payToPublicKeyScript(a.xOnlyPublicKey()));
  EXPECT_EQ(tx.version, 0);
  EXPECT_EQ(tx.lockTime, 0u);
  EXPECT_EQ(tx.gas, 0u);
  EXPECT_EQ(tx.subnetworkId, kNativeSubnetworkId);
  EXPECT_TRUE(tx.payload.empty());
}

TEST(TxCreate, RejectsInvalidRequests) {
  const PrivateKey a = testKey(1);
  const std::string to = a.toAddress("devnet").toString();
  const std::vector<UtxoEntry> coins = {coinOf(a, 1000, 1)};
  const Bytes ecdsaKey(33, 0x02);
  // A 33-byte key under the ECDSA version makes a well-formed address that createTransaction must
  // still refuse.
  const std::string ecdsaAddress = Address("tavrodev", AddressVersion::PubKeyEcdsa, ecdsaKey).toString();
  struct Case {
    const char* name;
    std::vector<UtxoEntry> entries;
    std::vector<PaymentOutput> outputs;
    Tavi priorityFee;
    const char* message;
  };
  // Each case is matched by a substring of its message. With one 1000 coin, 600 + 401 and 900 plus
  // a fee of 101 both come to 1001, one more than the input.
  const std::vector<Case> cases = {
      {"no entries", {}, {{to, 1}}, 0, "No inputs"},
      {"no outputs", coins, {}, 0, "No outputs"},
      {"zero amount", coins, {{to, 0}}, 0, "Output 0 has an amount of 0"},
      {"not an address", coins, {{"tavrodev:nonsense", 1}}, 0, "Invalid address"},
      {"ECDSA address", coins, {{ecdsaAddress, 1}}, 0, "Unsupported address version 1"},
      {"outputs exceed inputs", coins, {{to, 600}, {to, 401}}, 0, "exceed the inputs"},
      {"priority fee exceeds what is left", coins, {{to, 900}}, 101, "exceed the inputs"},
      {"output sum overflows", coins, {{to, UINT64_MAX}, {to, 1}}, 0, "exceed the largest amount"},
      {"input sum overflows", {coinOf(a, UINT64_MAX, 1), coinOf(a, 1, 2)}, {{to, 1}}, 0, "exceed the largest amount"},
  };
  for (const Case& c : cases) {
    try {
      createTransaction(c.entries, c.outputs, c.priorityFee);
      ADD_FAILURE() << c.name << " accepted";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.name;
    }
  }
  // Everything spent, or exactly the priority fee left: both fine.
  EXPECT_NO_THROW(createTransaction(coins, std::vector<PaymentOutput>{{to, 1000}}, 0));
  EXPECT_NO_THROW(createTransaction(coins, std::vector<PaymentOutput>{{to, 900}}, 100));
}

TEST(TxScript, PayToAddressLocksToTheAddressKey) {
  const PrivateKey key = testKey(4);
  // Every network prefix gives the same script: version 0, then 0x20, the 32-byte x-only key and
  // 0xac. payToPublicKeyOf reads the key back out.
  for (const char* network : {"mainnet", "testnet-10", "devnet", "simnet"}) {
    const ScriptPublicKey script = payToAddressScript(key.toAddress(network).toString());
    EXPECT_EQ(script.version, 0);
    EXPECT_EQ(toHex(script.script), "20" + toHex(key.xOnlyPublicKey()) + "ac") << network;
    EXPECT_EQ(payToPublicKeyOf(script), key.xOnlyPublicKey());
  }
  const ScriptPublicKey p2pk = payToPublicKeyScript(key.xOnlyPublicKey());
  // Shapes payToPublicKeyOf must refuse: another version, a vault script, the last byte removed, a
  // different first byte, and an empty script.
  const std::vector<std::pair<const char*, ScriptPublicKey>> notP2pk = {
      {"version 1", {1, p2pk.script}},
      {"vault", testing::vaultScript()},
      {"no checksig", {0, Bytes(p2pk.script.begin(), p2pk.script.end() - 1)}},
      {"wrong push", [&] { ScriptPublicKey s = p2pk; s.script[0] = 0x21; return s; }()},
      {"empty", {}},
  };
  for (const auto& [name, script] : notP2pk) EXPECT_EQ(payToPublicKeyOf(script), std::nullopt) << name;
}

TEST(TxScript, SignatureScriptRoundTrip) {
  SchnorrSignature signature;
  // Bytes 0 to 63, so any misplaced byte would show up in the parsed signature.
  for (size_t i = 0; i < signature.size(); ++i) signature[i] = static_cast<uint8_t>(i);
  const Bytes script = signatureScript(signature, 0x01);
  ASSERT_EQ(script.size(), kSignatureScriptSize);
  const auto parsed = parseSignatureScript(script);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->signature, signature);
  EXPECT_EQ(parsed->sighashType, 0x01);
  // A script one byte short, or one with a different first byte, does not parse.
  EXPECT_EQ(parseSignatureScript(Bytes(script.begin(), script.end() - 1)), std::nullopt);
  Bytes wrongPush = script;
  wrongPush[0] = 0x40;
  EXPECT_EQ(parseSignatureScript(wrongPush), std::nullopt);
}

}  // namespace
}  // namespace tavro::sdk
