// The signature hash: the 32-byte message a Schnorr signature of an input
// commits to. Only SIGHASH_ALL (every input's outpoint, sequence and sigop
// count, every output, and the whole transaction header) is defined.
//
// Every hash below is BLAKE2b-256 keyed with "TransactionSigningHash":
//   hashPrevouts    = H(outpoint of every input: id [32] ‖ index u32)
//   hashSequences   = H(sequence u64 of every input)
//   hashSigOpCounts = H(sigOpCount u8 of every input)
//   hashOutputs     = H(every output: value u64 ‖ script version u16 ‖
//                       script length u64 ‖ script)
//   hashPayload     = H(payload bytes)
//   sighash(i)      = H(version u16 ‖ hashPrevouts ‖ hashSequences ‖
//                       hashSigOpCounts ‖ outpoint of input i ‖ spent script
//                       version u16 ‖ spent script length u64 ‖ spent script ‖
//                       spent amount u64 ‖ sequence u64 ‖ sigOpCount u8 ‖
//                       hashOutputs ‖ lockTime u64 ‖ subnetworkId [20] ‖
//                       gas u64 ‖ hashPayload ‖ sighash type u8)
// All integers little-endian; the spent script and amount are those of the
// coin input i spends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/transaction.h"
#include "sdk/types.h"

namespace tavro::sdk {

inline constexpr uint8_t kSigHashAll = 0x01;

// Computes the per-transaction aggregates once, so hashing every input of a
// transaction is linear in its size. Holds a reference: the transaction must
// outlive the hasher and stay unchanged (signature scripts excepted; they
// are not hashed).
class SignatureHasher {
 public:
  explicit SignatureHasher(const Transaction& tx);

  // The signature hash of input `inputIndex`. Throws tavro::Error when the
  // input does not exist, has no spent coin attached, or `sighashType` is
  // not kSigHashAll.
  Hash32 hash(size_t inputIndex, uint8_t sighashType = kSigHashAll) const;

 private:
  const Transaction& tx_;
  Hash32 prevouts_;
  Hash32 sequences_;
  Hash32 sigOpCounts_;
  Hash32 outputs_;
  Hash32 payload_;
};

}  // namespace tavro::sdk
