/*
 * Computes the per-input signing hash of a transaction with keyed BLAKE2b-256. The constructor
 * hashes the parts shared by all inputs once: outpoints, sequences, sig-op counts, outputs and
 * payload. Each hash call combines those digests with one input's outpoint, spent coin script and
 * amount into a preimage. Only kSigHashAll is accepted.
 */
#include "sdk/sighash.h"

#include <string>

#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/tx_encoding.h"

namespace tavro::sdk {
namespace {

using namespace encoding;

std::span<const uint8_t> signingKey() { return textBytes("TransactionSigningHash"); }

// Hashes one field of every input (or output) through a reused buffer.
template <typename Items, typename Put>
Hash32 hashEach(const Items& items, Put put) {
  // Each item's encoding is fed in order to one keyed hasher, so the digest depends on item order.
  // With no items it is the keyed hash of empty input.
  Blake2b256 hasher(signingKey());
  Bytes buffer;
  for (const auto& item : items) {
    buffer.clear();
    put(buffer, item);
    hasher.update(buffer);
  }
  return hasher.finish();
}

}  // namespace

// The shared digests are computed once here, so later changes to inputs, outputs or payload are
// not reflected in them.
SignatureHasher::SignatureHasher(const Transaction& tx) : tx_(tx) {
  prevouts_ = hashEach(tx.inputs, [](Bytes& b, const TransactionInput& in) { putOutpoint(b, in.previousOutpoint); });
  sequences_ = hashEach(tx.inputs, [](Bytes& b, const TransactionInput& in) { putU64(b, in.sequence); });
  sigOpCounts_ = hashEach(tx.inputs, [](Bytes& b, const TransactionInput& in) { putU8(b, in.sigOpCount); });
  outputs_ = hashEach(tx.outputs, [](Bytes& b, const TransactionOutput& o) {
    putU64(b, o.value);
    putScript(b, o.scriptPublicKey);
  });
  payload_ = blake2b256(tx.payload, signingKey());
}

Hash32 SignatureHasher::hash(size_t inputIndex, uint8_t sighashType) const {
  if (sighashType != kSigHashAll) {
    throw Error("Unsupported sighash type " + std::to_string(sighashType));
  }
  if (inputIndex >= tx_.inputs.size()) {
    throw Error("Input " + std::to_string(inputIndex) + " does not exist");
  }
  const TransactionInput& in = tx_.inputs[inputIndex];
  // The spent coin's script and amount enter the preimage, so an input without an attached coin
  // cannot be hashed.
  if (!in.utxo) {
    throw Error("Input " + std::to_string(inputIndex) + " has no spent coin attached, so it cannot be signed");
  }
  Bytes preimage;
  // The reservation sums the field sizes written below, with the script's size being the only
  // variable term. It only avoids reallocation and does not affect the result.
  preimage.reserve(2 + 3 * 32 + kOutpointSize + scriptSize(in.utxo->scriptPublicKey) + 8 + 8 + 1 + 32 + 8 +
                   20 + 8 + 32 + 1);
  // The order of these fields defines the hash, so any reordering gives different signatures.
  putU16(preimage, tx_.version);
  putRaw(preimage, prevouts_);
  putRaw(preimage, sequences_);
  putRaw(preimage, sigOpCounts_);
  putOutpoint(preimage, in.previousOutpoint);
  putScript(preimage, in.utxo->scriptPublicKey);
  putU64(preimage, in.utxo->amount);
  putU64(preimage, in.sequence);
  putU8(preimage, in.sigOpCount);
  putRaw(preimage, outputs_);
  putU64(preimage, tx_.lockTime);
  putRaw(preimage, tx_.subnetworkId);
  putU64(preimage, tx_.gas);
  putRaw(preimage, payload_);
  putU8(preimage, sighashType);
  return blake2b256(preimage, signingKey());
}

}  // namespace tavro::sdk
