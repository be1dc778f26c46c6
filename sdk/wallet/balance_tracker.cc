/*
 * Keeps the tracked accounts, an index from address to account, and the coins keyed by outpoint,
 * and sums balances from them on demand. track rebuilds the index and prunes coins. reset and
 * apply admit incoming coins only through that index, and maturity is judged against the last
 * score given to setDaaScore.
 */
#include "sdk/wallet/balance_tracker.h"

#include <limits>

namespace tavro::sdk::wallet {

void BalanceTracker::track(std::map<std::string, std::vector<std::string>> accountAddresses) {
  accounts_ = std::move(accountAddresses);
  accountOfAddress_.clear();
  for (const auto& [account, addresses] : accounts_) {
    // emplace keeps the first owner, so an address listed under two accounts belongs to the one
    // with the lowest id, because accounts_ is ordered by id.
    for (const auto& address : addresses) accountOfAddress_.emplace(address, account);
  }
  std::erase_if(coins_, [&](const auto& coin) { return !accountOfAddress_.contains(coin.second.address); });
}

void BalanceTracker::clear() {
  accounts_.clear();
  accountOfAddress_.clear();
  coins_.clear();
}

std::vector<std::string> BalanceTracker::addresses() const {
  std::vector<std::string> out;
  for (const auto& [account, addresses] : accounts_) {
    for (const auto& address : addresses) {
      if (accountOfAddress_.at(address) == account) out.push_back(address);
    }
  }
  return out;
}

void BalanceTracker::reset(const std::vector<UtxoEntry>& entries) {
  coins_.clear();
  for (const auto& entry : entries) {
    if (accountOfAddress_.contains(entry.address)) coins_[entry.outpoint] = entry;
  }
}

void BalanceTracker::apply(const UtxosChangedNotification& change) {
  // Removals run before additions, so an outpoint that is both removed and added in one
  // notification stays.
  for (const auto& outpoint : change.removed) coins_.erase(outpoint);
  for (const auto& entry : change.added) {
    if (accountOfAddress_.contains(entry.address)) coins_[entry.outpoint] = entry;
  }
}

bool BalanceTracker::isMature(const UtxoEntry& entry, DaaScore daa) const {
  if (!entry.isCoinbase) return true;
  // A block score so high that adding the maturity would overflow is treated as never mature.
  if (entry.blockDaaScore > std::numeric_limits<DaaScore>::max() - kCoinbaseMaturity) return false;
  // For a coinbase coin in a block at score 5000, the coin is mature from score 6000 on.
  return daa >= entry.blockDaaScore + kCoinbaseMaturity;
}

bool BalanceTracker::setDaaScore(DaaScore score) {
  bool crossed = false;
  for (const auto& [outpoint, entry] : coins_) {
    if (isMature(entry, daa_) != isMature(entry, score)) crossed = true;
  }
  daa_ = score;
  return crossed;
}

namespace {

void addSaturating(Tavi& bucket, Tavi amount) {
  // A sum that would exceed the type's maximum stops at the maximum instead of wrapping.
  bucket = amount > std::numeric_limits<Tavi>::max() - bucket ? std::numeric_limits<Tavi>::max() : bucket + amount;
}

}  // namespace

Balance BalanceTracker::balanceOf(const std::string& accountId) const {
  Balance out;
  for (const auto& [outpoint, entry] : coins_) {
    auto owner = accountOfAddress_.find(entry.address);
    if (owner == accountOfAddress_.end() || owner->second != accountId) continue;
    addSaturating(isMature(entry, daa_) ? out.mature : out.pending, entry.amount);
  }
  return out;
}

std::map<std::string, Balance> BalanceTracker::addressBalancesOf(const std::string& accountId) const {
  std::map<std::string, Balance> out;
  auto account = accounts_.find(accountId);
  if (account == accounts_.end()) return out;
  for (const auto& address : account->second) {
    // Addresses owned by another account are left out, so every address is reported under one
    // account only.
    if (accountOfAddress_.at(address) == accountId) out.emplace(address, Balance{});
  }
  for (const auto& [outpoint, entry] : coins_) {
    auto owned = out.find(entry.address);
    if (owned == out.end()) continue;
    addSaturating(isMature(entry, daa_) ? owned->second.mature : owned->second.pending, entry.amount);
  }
  return out;
}

}  // namespace tavro::sdk::wallet
