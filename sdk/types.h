// Value types shared by transactions, the node RPC and the wallet store.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavro::sdk {

using Bytes = std::vector<uint8_t>;
using Hash32 = std::array<uint8_t, 32>;

// Amounts are tavi (1 TVO = 100,000,000 tavi); DAA scores are plain counters.
using Tavi = uint64_t;
using DaaScore = uint64_t;

// A locking script with its version; `script` holds the raw script bytes
// (hex only at the boundaries: JSON, the bridge, the RPC text forms).
struct ScriptPublicKey {
  uint16_t version = 0;
  Bytes script;
  bool operator==(const ScriptPublicKey&) const = default;
};

struct Outpoint {
  Hash32 transactionId{};
  uint32_t index = 0;
  bool operator==(const Outpoint&) const = default;
};

// One unspent output as the node's UTXO index reports it.
struct UtxoEntry {
  std::string address;  // text form, prefix ":" payload
  Outpoint outpoint;
  Tavi amount = 0;
  ScriptPublicKey scriptPublicKey;
  DaaScore blockDaaScore = 0;
  bool isCoinbase = false;
  bool operator==(const UtxoEntry&) const = default;
};

}  // namespace tavro::sdk
