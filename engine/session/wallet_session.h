// The open wallet's part of the engine state: the session that lock() ends
// as a whole, and the values it holds.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/activity/block_times.h"
#include "sdk/key_generators.h"
#include "sdk/locked_text.h"
#include "sdk/secure_memory.h"
#include "sdk/transaction.h"
#include "sdk/types.h"
#include "sdk/wallet.h"

namespace tavro::engine {

using sdk::Tavi;

// One wallet (account) of the open wallet file.
struct WalletSummary {
  std::string accountId;
  std::optional<std::string> prvKeyDataId;
  std::string alias;
  std::optional<std::string> receiveAddress;
  bool hasSeed = false;
  std::optional<Tavi> balanceTavi;  // none until the totals were read
  bool operator==(const WalletSummary&) const = default;
};

struct Balance {
  Tavi mature = 0;
  Tavi pending = 0;
  bool operator==(const Balance&) const = default;
};

// The wallet's chat identity: receive key 0 of the open account.
struct ChatKey {
  std::string owner;          // account id "|" network id
  std::string address;
  sdk::LockedText privateKeyHex;  // secret: locked in memory, wiped on lock
  bool operator==(const ChatKey&) const = default;
};

struct CapsCacheEntry {
  std::vector<std::string> pubkeys;
  std::chrono::steady_clock::time_point ts;
  bool operator==(const CapsCacheEntry&) const = default;
};

// Everything that belongs to the open wallet: set while it is open, and
// ended as a whole by lock() (so a field added here can never outlive the
// wallet it belongs to). Its secrets live in locked memory left out of core
// dumps (sdk::LockedText) and are wiped when it ends.
struct WalletSession {
  std::optional<std::string> accountId;      // set exactly while a wallet is open
  std::optional<sdk::LockedText> signingSecret;  // the password, held while open

  std::vector<WalletSummary> wallets;
  std::map<std::string, sdk::AccountDescriptor> descriptorCache;
  std::optional<std::string> switchingWallet;

  // keys (keys/): public key generators of the visible
  // wallets whose phrase is stored, and the active wallet's one.
  std::map<std::string, std::shared_ptr<const sdk::PublicKeyGenerator>> pubGens;
  std::shared_ptr<const sdk::PublicKeyGenerator> pubGen;

  // Every address the active account derives within the scan depth, made
  // on first need (checking an address that is not in the descriptor).
  std::shared_ptr<const std::set<std::string>> derivedAddresses;

  std::optional<std::string> receiveAddress;
  std::vector<std::string> receiveAddresses;
  std::vector<std::string> accountAddresses;

  Balance balance;
  bool gotBalanceEvent = false;
  // Each tracked address's own balance, from the last balance event that
  // listed them (the event's total is the whole account's).
  std::map<std::string, Balance> reportedBalances;

  std::optional<ChatKey> chatKeyCache;
  std::set<std::string> aiSpentOutpoints;
  std::map<std::string, CapsCacheEntry> capsCache;
  // activity (activity/): the blocks and times the history export read.
  BlockTimeCache blockTimes;

  WalletSession() = default;
  WalletSession(const WalletSession&) = default;
  WalletSession(WalletSession&&) = default;
  WalletSession& operator=(const WalletSession&) = default;
  WalletSession& operator=(WalletSession&&) = default;
  ~WalletSession() { wipeSecrets(); }
  bool operator==(const WalletSession&) const = default;

  // Ends the session: wipes the secrets, then forgets every field.
  void end() {
    wipeSecrets();
    *this = WalletSession{};
  }
  // Overwrites the password and the chat key in place.
  void wipeSecrets();
};

inline void WalletSession::wipeSecrets() {
  if (signingSecret) signingSecret->clear();
  if (chatKeyCache) chatKeyCache->privateKeyHex.clear();
}

}  // namespace tavro::engine
