/*
 * Encodes a Transaction to its little-endian binary form, decodes it back, and derives its id.
 * writeTransaction is the one writer behind both serialisation and the id, and it chooses whether
 * signature scripts are written. serializedSize predicts the encoded length so the buffer is
 * reserved once. Reader consumes the input front to back and checks each fixed width, byte-string
 * length and item count against the bytes left before it copies or allocates.
 * deserializeTransaction rejects any bytes left over, and never reads or writes the spent coins
 * that inputs may carry.
 */
#include "sdk/transaction.h"

#include <cstring>
#include <limits>

#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/tx_encoding.h"

namespace tavro::sdk {
namespace {

using namespace encoding;

// Smallest encodings, used to bound declared counts by the remaining bytes.
constexpr uint64_t kMinInputSize = kOutpointSize + kLengthPrefixSize + 8 + 1;
// kMinInputSize is 36 + 8 + 8 + 1 = 53 bytes (outpoint, length of an empty signature script,
// sequence, sigOpCount). kMinOutputSize is 8 + 2 + 8 = 18 bytes (value, script version, length of
// an empty script).
constexpr uint64_t kMinOutputSize = 8 + 2 + kLengthPrefixSize;

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}

  uint64_t remaining() const { return data_.size() - pos_; }

  uint8_t u8() { return static_cast<uint8_t>(little(1)); }
  uint16_t u16() { return static_cast<uint16_t>(little(2)); }
  uint32_t u32() { return static_cast<uint32_t>(little(4)); }
  uint64_t u64() { return little(8); }

  template <size_t N>
  std::array<uint8_t, N> fixed(const char* what) {
    need(N, what);
    std::array<uint8_t, N> out;
    std::memcpy(out.data(), data_.data() + pos_, N);
    pos_ += N;
    return out;
  }

  Bytes bytes(const char* what) {
    const uint64_t length = u64();
    need(length, what);
    // need has already bounded length by the bytes left, so this iterator range stays inside
    // data_.
    Bytes out(data_.begin() + pos_, data_.begin() + pos_ + length);
    pos_ += length;
    return out;
  }

  // A declared item count, refused when even the smallest items would not fit.
  uint64_t count(uint64_t minItemSize, const char* what) {
    const uint64_t n = u64();
    // Dividing the remaining bytes, rather than multiplying n by the item size, cannot overflow.
    // With 100 bytes left and 53-byte inputs the limit is 1, so a declared count of 2 throws
    // before resize allocates anything.
    if (n > remaining() / minItemSize) throw Error(std::string("transaction data: too many ") + what);
    return n;
  }

 private:
  void need(uint64_t n, const char* what) {
    if (n > remaining()) throw Error(std::string("transaction data: truncated ") + what);
  }

  uint64_t little(int width) {
    need(width, "integer");
    uint64_t v = 0;
    // Byte i fills bits 8i to 8i+7, so the bytes 34 12 read as a u16 give 0x1234.
    for (int i = 0; i < width; ++i) v |= uint64_t{data_[pos_ + i]} << (8 * i);
    pos_ += width;
    return v;
  }

  std::span<const uint8_t> data_;
  uint64_t pos_ = 0;
};

void writeTransaction(Bytes& out, const Transaction& tx, bool withSignatureScripts) {
  putU16(out, tx.version);
  putU64(out, tx.inputs.size());
  for (const TransactionInput& in : tx.inputs) {
    putOutpoint(out, in.previousOutpoint);
    if (withSignatureScripts) {
      putBytes(out, in.signatureScript);
    } else {
      // A zero length is the same bytes putBytes writes for an empty script. The unsigned form
      // therefore equals the full form of the same transaction with every script empty.
      putU64(out, 0);
    }
    putU64(out, in.sequence);
    putU8(out, in.sigOpCount);
  }
  putU64(out, tx.outputs.size());
  for (const TransactionOutput& o : tx.outputs) {
    putU64(out, o.value);
    putScript(out, o.scriptPublicKey);
  }
  putU64(out, tx.lockTime);
  putRaw(out, tx.subnetworkId);
  putU64(out, tx.gas);
  putBytes(out, tx.payload);
}

}  // namespace

uint64_t serializedSize(const Transaction& tx) {
  // The fixed parts are version 2, input count 8, output count 8, lockTime 8, subnetworkId 20, gas
  // 8 and the payload's length prefix 8, followed by the payload itself.
  uint64_t size = 2 + 8 + 8 + 8 + 20 + 8 + kLengthPrefixSize + tx.payload.size();
  for (const TransactionInput& in : tx.inputs) size += kMinInputSize + in.signatureScript.size();
  for (const TransactionOutput& o : tx.outputs) size += 8 + scriptSize(o.scriptPublicKey);
  return size;
}

Bytes serializeTransaction(const Transaction& tx, bool withSignatureScripts) {
  Bytes out;
  out.reserve(serializedSize(tx));
  writeTransaction(out, tx, withSignatureScripts);
  return out;
}

Transaction deserializeTransaction(std::span<const uint8_t> data) {
  Reader r(data);
  Transaction tx;
  tx.version = r.u16();
  tx.inputs.resize(r.count(kMinInputSize, "inputs"));
  for (TransactionInput& in : tx.inputs) {
    in.previousOutpoint.transactionId = r.fixed<32>("outpoint");
    in.previousOutpoint.index = r.u32();
    in.signatureScript = r.bytes("signature script");
    in.sequence = r.u64();
    in.sigOpCount = r.u8();
  }
  tx.outputs.resize(r.count(kMinOutputSize, "outputs"));
  for (TransactionOutput& o : tx.outputs) {
    o.value = r.u64();
    o.scriptPublicKey.version = r.u16();
    o.scriptPublicKey.script = r.bytes("script");
  }
  tx.lockTime = r.u64();
  tx.subnetworkId = r.fixed<20>("subnetwork id");
  tx.gas = r.u64();
  tx.payload = r.bytes("payload");
  // A valid encoding followed by extra bytes is refused rather than read as its prefix.
  if (r.remaining() != 0) throw Error("transaction data: trailing bytes");
  return tx;
}

Hash32 transactionId(const Transaction& tx) {
  return blake2b256(serializeTransaction(tx, false), textBytes("TransactionID"));
}

std::string transactionIdHex(const Transaction& tx) { return toHex(transactionId(tx)); }

}  // namespace tavro::sdk
