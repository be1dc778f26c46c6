/*
 * Keeps unspent coins in two maps that must stay in step: one from outpoint to owner key, one from
 * owner key to that owner's coins and their running total. add writes both, remove takes from both
 * and drops an owner once its last coin is gone, and every lookup by outpoint passes through the
 * first map to reach the coin in the second. ownerOfScript builds the owner keys that callers
 * store in each coin's address.
 */
#include "devnet/utxo_index.h"

#include "sdk/address.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/script.h"

namespace tavro::devnet {

std::string ownerOfScript(const sdk::ScriptPublicKey& script, std::string_view prefix) {
  if (auto key = sdk::payToPublicKeyOf(script)) {
    return sdk::Address(prefix, sdk::AddressVersion::PubKey, *key).toString();
  }
  return "script:" + sdk::toHex(script.script);
}

void UtxoIndex::add(sdk::UtxoEntry entry) {
  // The duplicate check happens before byOwner_ is touched, so a refused add leaves both maps
  // unchanged.
  auto [it, inserted] = owners_.try_emplace(entry.outpoint, entry.address);
  if (!inserted) {
    throw Error("output " + sdk::toHex(entry.outpoint.transactionId) + ":" +
                std::to_string(entry.outpoint.index) + " is already unspent");
  }
  OwnerCoins& owner = byOwner_[entry.address];
  owner.total += entry.amount;
  // The outpoint is copied out first because the entry is moved into the map on the next line.
  sdk::Outpoint outpoint = entry.outpoint;
  owner.coins.emplace(outpoint, std::move(entry));
}

std::optional<sdk::UtxoEntry> UtxoIndex::remove(const sdk::Outpoint& outpoint) {
  auto it = owners_.find(outpoint);
  if (it == owners_.end()) return std::nullopt;
  // Relies on the invariant that every outpoint in owners_ has an owner entry in byOwner_ holding
  // that coin.
  auto ownerIt = byOwner_.find(it->second);
  owners_.erase(it);
  auto coinIt = ownerIt->second.coins.find(outpoint);
  sdk::UtxoEntry entry = std::move(coinIt->second);
  ownerIt->second.coins.erase(coinIt);
  ownerIt->second.total -= entry.amount;
  // Dropping empty owners means coinsOf returns null for them, and balance and countOf then report
  // 0.
  if (ownerIt->second.coins.empty()) byOwner_.erase(ownerIt);
  return entry;
}

const sdk::UtxoEntry* UtxoIndex::find(const sdk::Outpoint& outpoint) const {
  auto it = owners_.find(outpoint);
  if (it == owners_.end()) return nullptr;
  const OwnerCoins& owner = byOwner_.at(it->second);
  return &owner.coins.at(outpoint);
}

const UtxoIndex::OwnerCoins* UtxoIndex::coinsOf(std::string_view owner) const {
  // A temporary string is built because byOwner_ is keyed by std::string.
  auto it = byOwner_.find(std::string(owner));
  return it == byOwner_.end() ? nullptr : &it->second;
}

void UtxoIndex::collect(std::string_view owner, std::vector<sdk::UtxoEntry>& out) const {
  const OwnerCoins* coins = coinsOf(owner);
  if (!coins) return;
  out.reserve(out.size() + coins->coins.size());
  for (const auto& [outpoint, entry] : coins->coins) out.push_back(entry);
}

sdk::Tavi UtxoIndex::balance(std::string_view owner) const {
  const OwnerCoins* coins = coinsOf(owner);
  return coins ? coins->total : 0;
}

void UtxoIndex::forEach(const std::function<void(const sdk::UtxoEntry&)>& visit) const {
  for (const auto& [owner, coins] : byOwner_) {
    for (const auto& [outpoint, entry] : coins.coins) visit(entry);
  }
}

size_t UtxoIndex::countOf(std::string_view owner) const {
  const OwnerCoins* coins = coinsOf(owner);
  return coins ? coins->coins.size() : 0;
}

}  // namespace tavro::devnet
