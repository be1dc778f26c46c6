// Transactions: the in-memory model, its plain-object form, the binary
// serialisation shared by the wallet, the node RPC and the devnet's storage,
// and the transaction id.
//
// Binary layout (all integers little-endian; "bytes" is a u64 length followed
// by that many bytes; "list" is a u64 count followed by the items):
//   version u16 · list of inputs · list of outputs · lockTime u64 ·
//   subnetworkId [20] · gas u64 · payload bytes
//   input  = previous transaction id [32] · index u32 · signatureScript bytes ·
//            sequence u64 · sigOpCount u8
//   output = value u64 · script version u16 · script bytes
// The spent coin an input may carry (`utxo`) is wallet-side context for
// signing and fee calculation; it is not part of the serialisation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sdk/types.h"

namespace tavro::sdk {

using SubnetworkId = std::array<uint8_t, 20>;

// Ordinary transfers: 20 zero bytes.
inline constexpr SubnetworkId kNativeSubnetworkId{};
// AI inference requests (0x03 then 19 zero bytes) and responses (0x04 ...).
inline constexpr SubnetworkId kAiRequestSubnetworkId{0x03};
inline constexpr SubnetworkId kAiResponseSubnetworkId{0x04};

struct TransactionInput {
  Outpoint previousOutpoint;
  Bytes signatureScript;  // empty until signed
  uint64_t sequence = 0;
  uint8_t sigOpCount = 0;
  // The coin this input spends (amount, locking script, ...). Required to
  // sign and to compute the storage mass; absent on decoded transactions.
  std::optional<UtxoEntry> utxo;
  bool operator==(const TransactionInput&) const = default;
};

struct TransactionOutput {
  Tavi value = 0;
  ScriptPublicKey scriptPublicKey;
  bool operator==(const TransactionOutput&) const = default;
};

struct Transaction {
  uint16_t version = 0;
  std::vector<TransactionInput> inputs;
  std::vector<TransactionOutput> outputs;
  uint64_t lockTime = 0;
  SubnetworkId subnetworkId = kNativeSubnetworkId;
  uint64_t gas = 0;
  Bytes payload;

  // Builds a transaction from its plain object:
  //   {version, inputs: [{previousOutpoint: {transactionId, index},
  //     signatureScript, sequence, sigOpCount, utxo?: {address?, amount,
  //     scriptPublicKey: {version, script}, blockDaaScore, isCoinbase,
  //     outpoint: {transactionId, index}}}],
  //    outputs: [{value, scriptPublicKey: {version, script}}],
  //    lockTime, subnetworkId, gas, payload}
  // Ids, scripts, the subnetwork id and the payload are hexadecimal text
  // (either case); 64-bit integers are JSON numbers or decimal strings.
  // Every member but `utxo` and its `address` is required; a `utxo` whose
  // outpoint differs from `previousOutpoint` is rejected. Throws tavro::Error
  // naming the offending member.
  static Transaction fromObject(const nlohmann::json& object);

  // The same shape back: 64-bit integers as JSON numbers, hex in lower case,
  // `address` only when the spent coin has one.
  nlohmann::json toObject() const;

  bool operator==(const Transaction&) const = default;
};

// The binary form above. `withSignatureScripts` false writes every signature
// script as empty (the form the id is computed over).
Bytes serializeTransaction(const Transaction& tx, bool withSignatureScripts = true);

// Size in bytes of serializeTransaction(tx), without building it.
uint64_t serializedSize(const Transaction& tx);

// Decodes the binary form. Safe on hostile input: every length and count is
// checked against the bytes that remain before anything is allocated, and
// trailing bytes are an error. Throws tavro::Error on malformed data.
Transaction deserializeTransaction(std::span<const uint8_t> data);

// BLAKE2b-256 keyed with "TransactionID" over serializeTransaction(tx, false):
// signing does not change the id.
Hash32 transactionId(const Transaction& tx);

// The id as 64 lower-case hexadecimal characters.
std::string transactionIdHex(const Transaction& tx);

}  // namespace tavro::sdk
