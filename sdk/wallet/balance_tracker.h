// The coins of the activated accounts as the node reports them, and their
// balance split into mature and pending.
//
// A coinbase coin is mature once the virtual DAA score reaches its block's
// DAA score plus kCoinbaseMaturity (the node's rule); every other coin is
// mature at once. Pure bookkeeping: no I/O.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/rpc/messages.h"
#include "sdk/types.h"

namespace tavro::sdk::wallet {

inline constexpr DaaScore kCoinbaseMaturity = 1000;

struct Balance {
  Tavi mature = 0;
  Tavi pending = 0;
  bool operator==(const Balance&) const = default;
};

class BalanceTracker {
 public:
  // Replaces the tracked accounts: account id -> its addresses. Coins of
  // addresses no longer tracked are dropped.
  void track(std::map<std::string, std::vector<std::string>> accountAddresses);
  void clear();

  // Every tracked address, each once.
  std::vector<std::string> addresses() const;
  const std::map<std::string, std::vector<std::string>>& accounts() const { return accounts_; }

  // Replaces all coins with a fresh read of the tracked addresses.
  void reset(const std::vector<UtxoEntry>& entries);
  // Applies a change notification; entries of untracked addresses are ignored.
  void apply(const UtxosChangedNotification& change);
  // Sets the virtual DAA score; returns true when a coin changed from
  // pending to mature (or back, should the score ever fall).
  bool setDaaScore(DaaScore score);

  Balance balanceOf(const std::string& accountId) const;
  // Each tracked address of the account with its own balance (0 included),
  // so a reader knows which addresses the report covers.
  std::map<std::string, Balance> addressBalancesOf(const std::string& accountId) const;

 private:
  struct OutpointLess {
    bool operator()(const Outpoint& a, const Outpoint& b) const {
      return a.transactionId != b.transactionId ? a.transactionId < b.transactionId : a.index < b.index;
    }
  };
  bool isMature(const UtxoEntry& entry, DaaScore daa) const;

  std::map<std::string, std::vector<std::string>> accounts_;
  std::unordered_map<std::string, std::string> accountOfAddress_;
  std::map<Outpoint, UtxoEntry, OutpointLess> coins_;
  DaaScore daa_ = 0;
};

}  // namespace tavro::sdk::wallet
