/*
 * Pins the binary encoding of a transaction to kLayoutVectorHex and to fixed id and signature-hash
 * values. It then checks deserializeTransaction: a round trip keeps the id across signing, the id
 * changes when any non-signature field changes, and hostile or truncated bytes throw Error. Every
 * test starts from layoutVectorTransaction, whose distinct field values make any misplaced field
 * change the bytes.
 */
#include <gtest/gtest.h>

#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/sighash.h"
#include "sdk/transaction.h"
#include "tx_fixtures.h"

namespace tavro::sdk {
namespace {

using testing::layoutVectorTransaction;

constexpr const char* kLayoutVectorHex =
    "02010200000000000000000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f0403020100000000"
    "00000000080706050403020101ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff0700000000"
    "00000000000000000000000000000002020000000000000000e1f5050000000000002200000000000000201111111111111111"
    "111111111111111111111111111111111111111111111111ac8877665544332211010209000000000000006a076169766175"
    "6c740500000000000000030000000000000000000000000000000000000009090000000000000300000000000000abcdef";

TEST(TxSerialization, MatchesTheIndependentlyComputedVector) {
  const Transaction tx = layoutVectorTransaction();
  EXPECT_EQ(toHex(serializeTransaction(tx)), kLayoutVectorHex);
  // Each byte is two hex characters, so serializedSize must be half the string's length.
  EXPECT_EQ(serializedSize(tx), std::string(kLayoutVectorHex).size() / 2);
  EXPECT_EQ(transactionIdHex(tx), "1fdb14e5c4145fbd046ea7fb3a40b0ff863617b5f2985964cac5fd671432bd76");

  // One hasher serves every input index, and both inputs are checked because their spent coins
  // differ.
  const SignatureHasher hasher(tx);
  EXPECT_EQ(toHex(hasher.hash(0)), "7a6e1dc023a212379b05eb385f130c6c938e2b1e83d0ddecd7e604e3119e289d");
  EXPECT_EQ(toHex(hasher.hash(1)), "680d9bcbd291efb4e89a244bc3acb9a31725c992a1cdc5d4e7ca1530f0103303");
}

TEST(TxSerialization, RoundTripsAndKeepsTheIdAcrossSigning) {
  Transaction tx = layoutVectorTransaction();
  // The id is taken before signing and must not depend on signature scripts.
  const Hash32 unsignedId = transactionId(tx);
  tx.inputs[0].signatureScript = Bytes(66, 0x41);
  // A two-byte script shows that script lengths are encoded per input, not fixed at 66.
  tx.inputs[1].signatureScript = {0x01, 0x02};

  const Bytes bytes = serializeTransaction(tx);
  EXPECT_EQ(bytes.size(), serializedSize(tx));
  Transaction decoded = deserializeTransaction(bytes);
  EXPECT_EQ(transactionId(decoded), unsignedId);
  EXPECT_EQ(serializeTransaction(decoded), bytes);
  // The spent coins are wallet context and do not travel in the bytes.
  EXPECT_FALSE(decoded.inputs[0].utxo);
  // Decoding leaves utxo empty, so the coins are copied back before the whole transaction is
  // compared.
  decoded.inputs[0].utxo = tx.inputs[0].utxo;
  decoded.inputs[1].utxo = tx.inputs[1].utxo;
  EXPECT_EQ(decoded, tx);
}

TEST(TxSerialization, IdCommitsToEveryFieldButSignatureScripts) {
  const Transaction base = layoutVectorTransaction();
  const Hash32 id = transactionId(base);
  const std::vector<std::pair<const char*, void (*)(Transaction&)>> edits = {
      {"version", [](Transaction& t) { t.version ^= 1; }},
      {"outpoint", [](Transaction& t) { t.inputs[0].previousOutpoint.index ^= 1; }},
      {"sequence", [](Transaction& t) { t.inputs[1].sequence = 1; }},
      {"sigOpCount", [](Transaction& t) { t.inputs[0].sigOpCount = 2; }},
      {"value", [](Transaction& t) { t.outputs[0].value += 1; }},
      {"script", [](Transaction& t) { t.outputs[1].scriptPublicKey.script.back() ^= 1; }},
      {"lockTime", [](Transaction& t) { t.lockTime += 1; }},
      {"subnetwork", [](Transaction& t) { t.subnetworkId = kNativeSubnetworkId; }},
      {"gas", [](Transaction& t) { t.gas += 1; }},
      {"payload", [](Transaction& t) { t.payload.push_back(0); }},
  };
  // Each edit changes one field on a fresh copy; if the id stayed the same, that field would not
  // be committed to.
  for (const auto& [name, edit] : edits) {
    Transaction changed = base;
    edit(changed);
    EXPECT_NE(transactionId(changed), id) << name;
  }
}

// Writes value little-endian, lowest byte first, over eight bytes at offset; at() throws if the
// field runs past the end.
Bytes withU64At(Bytes bytes, size_t offset, uint64_t value) {
  for (size_t i = 0; i < 8; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

TEST(TxSerialization, RejectsHostileBytesWithoutAllocating) {
  const Bytes good = serializeTransaction(layoutVectorTransaction());
  // Offsets in the vector: input count at 2, first signature-script length at
  // 46, payload length at good.size() - 11.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"huge input count", withU64At(good, 2, UINT64_MAX)},
      {"input count past the data", withU64At(good, 2, good.size())},
      {"huge script length", withU64At(good, 46, UINT64_MAX)},
      {"script length one past the data", withU64At(good, 46, good.size() - 54 + 1)},
      {"huge payload length", withU64At(good, good.size() - 11, uint64_t{1} << 62)},
      {"trailing byte", [&] { Bytes b = good; b.push_back(0); return b; }()},
  };
  // Each claimed count or length must throw Error before any memory is reserved for it:
  // UINT64_MAX, a count equal to the data size, and a script length one byte past the remaining
  // data.
  for (const auto& [name, bytes] : cases) {
    EXPECT_THROW(deserializeTransaction(bytes), Error) << name;
  }
  // Every proper prefix, the empty one included, must be refused, so decoding may never read past
  // the span.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_THROW(deserializeTransaction(std::span(good).first(cut)), Error) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace tavro::sdk
