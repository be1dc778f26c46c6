// Transaction mass and the fee it implies: the node's measure of what a
// transaction costs to relay and to keep.
//
//   compute mass = serialised size of the signed transaction (an input with
//                  an empty signature script counts as carrying the 66-byte
//                  one it will get) × 1
//                + bytes of every output's script × 10
//                + Σ sigOpCount × 1000
//   storage mass = max(0, Σ_outputs ⌊C / value⌋ − ⌊C · |I|² / Σ input amounts⌋),
//                  C = 10^12, |I| the number of inputs (no inputs: no
//                  subtracted term)
//   mass         = max(compute mass, storage mass)
// A standard transaction has a mass of at most 100,000; the mass fee is one
// tavi per unit of mass.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sdk/transaction.h"
#include "sdk/types.h"

namespace tavro::sdk {

inline constexpr uint64_t kMassPerTxByte = 1;
inline constexpr uint64_t kMassPerScriptPubKeyByte = 10;
inline constexpr uint64_t kMassPerSigOp = 1000;
inline constexpr uint64_t kStorageMassParameter = 1'000'000'000'000;
inline constexpr uint64_t kMaxStandardMass = 100'000;
inline constexpr Tavi kFeePerMass = 1;
// The node refuses a transaction paying less than this, whatever its mass.
inline constexpr Tavi kNetworkMinimumFee = 30'000'000;

uint64_t computeMass(const Transaction& tx);

// Needs the spent coin of every input. Throws tavro::Error when one is
// missing or an output has value 0 (such an output is invalid).
uint64_t storageMass(const Transaction& tx);

// max(computeMass, storageMass); throws as storageMass does.
uint64_t transactionMass(const Transaction& tx);

// The mass fee of `tx` on `networkId` (kFeePerMass per unit of mass; the
// same on every network), or nothing when the mass is above
// kMaxStandardMass (no node relays it). The node also requires at least
// kNetworkMinimumFee; that floor is the caller's to add. Throws tavro::Error
// on an unknown network or as storageMass does.
std::optional<Tavi> calculateTransactionFee(std::string_view networkId, const Transaction& tx);

}  // namespace tavro::sdk
