/*
 * Exercises Transaction::fromObject and toObject, the JSON object form of a transaction.
 * requestObject gives one valid request-shaped object, and each test parses it or a copy changed
 * at one member, then checks the decoded fields, the object written back, or the error text. The
 * round-trip tests compare whole transactions with ==, so every field, including the optional
 * spent coin, must survive both directions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/error.h"
#include "sdk/transaction.h"
#include "tx_fixtures.h"

namespace tavro::sdk {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// An inference-request shaped object as the request builder writes it.
json requestObject() {
  // 64 hex characters make the 32-byte id; using the same id in previousOutpoint and utxo.outpoint
  // keeps the two equal, which fromObject checks.
  const std::string id(64, 'a');
  // Amounts appear both as JSON numbers and as decimal text, so the reader must accept either
  // form.
  return json::parse(R"({
    "version": 0,
    "inputs": [{
      "previousOutpoint": {"transactionId": ")" + id + R"(", "index": 3},
      "signatureScript": "",
      "sequence": 0,
      "sigOpCount": 1,
      "utxo": {
        "amount": "18446744073709551615",
        "scriptPublicKey": {"version": 0, "script": "20)" + std::string(64, '1') + R"(ac"},
        "blockDaaScore": 123456789012,
        "isCoinbase": true,
        "outpoint": {"transactionId": ")" + id + R"(", "index": 3}
      }
    }],
    "outputs": [
      {"value": 20000000, "scriptPublicKey": {"version": 0, "script": "20)" + std::string(64, '2') + R"(ac"}},
      {"value": "100000000", "scriptPublicKey": {"version": 0, "script": "6a0761697661756c74"}}
    ],
    "lockTime": 0,
    "subnetworkId": "0300000000000000000000000000000000000000",
    "gas": 0,
    "payload": "ABCDEF"
  })");
}

TEST(TxObject, ReadsTheRequestShapeAndWritesItBack) {
  const Transaction tx = Transaction::fromObject(requestObject());
  ASSERT_EQ(tx.inputs.size(), 1u);
  ASSERT_TRUE(tx.inputs[0].utxo);
  // The amount came in as text equal to 2^64 − 1, which a JSON double could not hold exactly.
  EXPECT_EQ(tx.inputs[0].utxo->amount, UINT64_MAX);
  EXPECT_TRUE(tx.inputs[0].utxo->isCoinbase);
  EXPECT_EQ(tx.inputs[0].utxo->address, "");
  EXPECT_EQ(tx.outputs[1].value, 100'000'000u);
  EXPECT_EQ(tx.subnetworkId, kAiRequestSubnetworkId);
  // Upper-case payload hex is accepted on reading, and toObject writes it back in lower case.
  EXPECT_EQ(tx.payload, (Bytes{0xab, 0xcd, 0xef}));

  const json back = tx.toObject();
  EXPECT_EQ(back["payload"], "abcdef");
  // Written back as a JSON number rather than as text, the amount still keeps all 64 bits.
  EXPECT_EQ(back["inputs"][0]["utxo"]["amount"], UINT64_MAX);
  // An empty address is left out when writing, not written as "".
  EXPECT_FALSE(back["inputs"][0]["utxo"].contains("address"));
  EXPECT_EQ(Transaction::fromObject(back), tx);
}

TEST(TxObject, RoundTripsEveryFieldThroughObjectAndBytes) {
  Transaction tx = testing::layoutVectorTransaction();
  // The fixture leaves these fields empty or false; setting them makes the round trip cover
  // non-default values.
  tx.inputs[0].signatureScript = Bytes(66, 7);
  tx.inputs[0].utxo->address = "tavrodev:qq";
  tx.inputs[1].utxo->isCoinbase = true;
  EXPECT_EQ(Transaction::fromObject(tx.toObject()), tx);
  // Through JSON text as well: 64-bit values must survive printing.
  EXPECT_EQ(Transaction::fromObject(json::parse(tx.toObject().dump())), tx);
}

TEST(TxObject, RejectsMalformedObjectsNamingTheMember) {
  struct Case {
    const char* pointer;  // member to change (JSON pointer)
    json value;           // new value; null removes the member
    const char* message;
  };
  // Each case replaces or removes one member and expects an Error whose text names that member.
  // Each integer limit is tested at its first value out of range: 65536 for version, 256 for
  // sigOpCount, 2^32 for an outpoint index, and 2^64 as gas text.
  const std::vector<Case> cases = {
      {"/inputs", json::object(), "transaction.inputs must be an array"},
      {"/version", 65536, "transaction.version must be an integer from 0 to 65535"},
      {"/version", -1, "transaction.version must be an integer"},
      {"/lockTime", 1.5, "transaction.lockTime must be an integer"},
      {"/gas", "12a", "transaction.gas must be an integer"},
      {"/gas", "18446744073709551616", "transaction.gas must be an integer"},
      {"/payload", "abc", "transaction.payload must be hexadecimal text"},
      {"/payload", 12, "transaction.payload must be text"},
      {"/subnetworkId", "03", "transaction.subnetworkId must be 40 hexadecimal characters"},
      {"/inputs/0/previousOutpoint/transactionId", "zz", "inputs[0].previousOutpoint.transactionId must be hex"},
      {"/inputs/0/previousOutpoint/index", 4294967296, "inputs[0].previousOutpoint.index must be an integer"},
      {"/inputs/0/sigOpCount", 256, "inputs[0].sigOpCount must be an integer from 0 to 255"},
      {"/inputs/0/sequence", nullptr, "inputs[0].sequence is missing"},
      {"/inputs/0/utxo/isCoinbase", "true", "inputs[0].utxo.isCoinbase must be true or false"},
      {"/inputs/0/utxo/outpoint/index", 4, "inputs[0].utxo.outpoint does not match previousOutpoint"},
      {"/inputs/0/utxo/scriptPublicKey", nullptr, "inputs[0].utxo.scriptPublicKey is missing"},
      {"/outputs/1/value", -5, "outputs[1].value must be an integer"},
      {"/outputs/0", "x", "outputs[0] must be an object"},
  };
  for (const Case& c : cases) {
    json object = requestObject();
    const json::json_pointer pointer(c.pointer);
    if (c.value.is_null()) {
      // Erasing the last token from its parent removes the member, whereas assigning null would
      // leave it present.
      object[pointer.parent_pointer()].erase(pointer.back());
    } else {
      object[pointer] = c.value;
    }
    try {
      Transaction::fromObject(object);
      ADD_FAILURE() << c.pointer << " accepted";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.pointer;
    }
  }
  EXPECT_THROW(Transaction::fromObject(json::array()), Error);
}

TEST(TxObject, AcceptsWholeDoublesAndAbsentUtxo) {
  json object = requestObject();
  // A whole double is accepted as 20,000,000, while 1.5 for lockTime is refused.
  object["outputs"][0]["value"] = 20000000.0;
  object["inputs"][0].erase("utxo");
  const Transaction tx = Transaction::fromObject(object);
  EXPECT_EQ(tx.outputs[0].value, 20'000'000u);
  EXPECT_FALSE(tx.inputs[0].utxo);
  EXPECT_FALSE(tx.toObject()["inputs"][0].contains("utxo"));
}

}  // namespace
}  // namespace tavro::sdk
