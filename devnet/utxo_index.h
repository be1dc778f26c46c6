// The UTXO set, indexed by outpoint and by owner (address text, or the
// script for outputs that pay no address, such as inference vaults), with a
// running balance per owner. Every operation is O(1) per coin; reading an
// address's coins costs only that address's coins.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "devnet/hash_keys.h"
#include "sdk/types.h"

namespace tavro::devnet {

// The owner key of a script: the address text of a pay-to-public-key script
// on `prefix`, else "script:" and the script's hex.
std::string ownerOfScript(const sdk::ScriptPublicKey& script, std::string_view prefix);

class UtxoIndex {
 public:
  // Adds a coin; its `address` is the owner key. Throws tavro::Error when
  // the outpoint is already unspent (a duplicate output would corrupt the set).
  void add(sdk::UtxoEntry entry);

  // Removes and returns the coin, or nothing when it is not unspent.
  std::optional<sdk::UtxoEntry> remove(const sdk::Outpoint& outpoint);

  const sdk::UtxoEntry* find(const sdk::Outpoint& outpoint) const;

  // Every coin of `owner`, in no particular order.
  void collect(std::string_view owner, std::vector<sdk::UtxoEntry>& out) const;
  sdk::Tavi balance(std::string_view owner) const;
  size_t countOf(std::string_view owner) const;

  size_t size() const { return owners_.size(); }

  // Calls `visit` with every coin, in no particular order.
  void forEach(const std::function<void(const sdk::UtxoEntry&)>& visit) const;

 private:
  struct OwnerCoins {
    std::unordered_map<sdk::Outpoint, sdk::UtxoEntry, OutpointHasher> coins;
    sdk::Tavi total = 0;
  };
  const OwnerCoins* coinsOf(std::string_view owner) const;

  std::unordered_map<sdk::Outpoint, std::string, OutpointHasher> owners_;
  std::unordered_map<std::string, OwnerCoins> byOwner_;
};

}  // namespace tavro::devnet
