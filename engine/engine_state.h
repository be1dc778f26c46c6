// The wallet engine's state as a whole. Every field is read and written on
// the engine thread only; operations of the engine change it and then emit.
#pragma once

#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/node/node_settings.h"
#include "sdk/key_generators.h"
#include "sdk/secure_memory.h"
#include "sdk/transaction.h"
#include "sdk/types.h"
#include "sdk/wallet.h"

namespace tavro::engine {

using sdk::DaaScore;
using sdk::Tavi;

// Connection to the node: "disconnected", "connecting", "connected".
enum class ConnectionState { Disconnected, Connecting, Connected };
const char* toString(ConnectionState state);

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
  std::string privateKeyHex;  // secret: wiped on lock
  bool operator==(const ChatKey&) const = default;
};

// The current or last consolidation run (consolidate_run.h drives it).
struct ConsolidateRun {
  bool running = false;        // from the start until it ends in any way
  bool stopRequested = false;  // set by stopConsolidate (and lock)
  int round = 0;               // current round, from 1
  int roundsEstimate = 1;      // estimateRounds of the current round's coins
  uint64_t startCount = 0;     // mature coins counted in round 1
  uint64_t remaining = 0;      // coins on the address as last counted
  uint64_t txsSubmitted = 0;   // accepted by the node in this run
  uint64_t txsFailed = 0;      // submissions that failed in this run
  std::vector<std::string> txids;  // accepted ids, round by round, in order of acceptance
  Tavi feePaidTavi = 0;        // TAVRO_MIN_FEE per accepted transaction
  int64_t startedAt = 0;       // ms since the epoch
  std::optional<std::string> lastError;  // the last failure or note
  // "building", "submitting", "waiting", "done", "stopped" or "failed".
  std::string phase = "building";
};

// A submission whose answer was lost and which the node has not yet been
// able to account for.
struct LostSubmission {
  std::string id;
  sdk::Transaction signedTx;
  std::vector<std::string> inputAddresses;  // where the spent coins were
  bool operator==(const LostSubmission&) const = default;
};

struct CapsCacheEntry {
  std::vector<std::string> pubkeys;
  std::chrono::steady_clock::time_point ts;
  bool operator==(const CapsCacheEntry&) const = default;
};

// Coin statistics of the active address (immature coins included).
struct UtxoStats {
  uint64_t count = 0;
  Tavi totalTavi = 0;
};

// What getStatus() returns.
struct EngineStatus {
  bool initialized = false;
  std::optional<std::string> addressPrefix;
  ConnectionState conn = ConnectionState::Disconnected;
  bool synced = false;
};

// Everything that belongs to the open wallet: set while it is open, and
// ended as a whole by lock() (so a field added here can never outlive the
// wallet it belongs to). Its secrets are wiped when it ends.
struct WalletSession {
  std::optional<std::string> accountId;      // set exactly while a wallet is open
  std::optional<std::string> signingSecret;  // the password, held while open

  std::vector<WalletSummary> wallets;
  std::map<std::string, sdk::AccountDescriptor> descriptorCache;
  std::optional<std::string> switchingWallet;

  // keys (wallet_engine_keys*.cc): public key generators of the visible
  // wallets whose phrase is stored, and the active wallet's one.
  std::map<std::string, std::shared_ptr<const sdk::PublicKeyGenerator>> pubGens;
  std::shared_ptr<const sdk::PublicKeyGenerator> pubGen;

  std::optional<std::string> receiveAddress;
  std::vector<std::string> receiveAddresses;
  std::vector<std::string> accountAddresses;

  Balance balance;
  bool gotBalanceEvent = false;

  std::map<std::string, LostSubmission> lostSubmissions;  // by id
  std::optional<ChatKey> chatKeyCache;
  std::set<std::string> aiSpentOutpoints;
  std::map<std::string, CapsCacheEntry> capsCache;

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
  if (signingSecret) sdk::secureWipe(*signingSecret);
  if (chatKeyCache) sdk::secureWipe(chatKeyCache->privateKeyHex);
}

struct EngineState : WalletSession {
  bool sdkReady = false;

  std::shared_ptr<sdk::Wallet> wallet;         // for the current node endpoint
  std::optional<std::string> walletEndpoint;   // url "|" network id of `wallet`
  NodeSettings nodeSettings = defaultNode();
  std::string networkId = "mainnet";
  std::optional<std::string> addressPrefix;

  ConnectionState conn = ConnectionState::Disconnected;
  bool synced = false;
  bool scanning = false;
  std::optional<DaaScore> nodeDaa;
  std::optional<bool> hasUtxoIndex;

  uint64_t eventCount = 0;
  std::deque<std::string> lastEventTypes;  // at most 10, oldest first
  std::optional<std::string> activateError;

  std::vector<std::string> hiddenWalletIds;  // as last read from or written to the store
  std::vector<std::string> accountOrder;     // account ids in the order the SDK lists them

  DaaScore coinbaseMaturity = 1000;
  DaaScore userTxMaturity = 16;

  bool txInFlight = false;
  std::optional<ConsolidateRun> consolidateRun;
  std::optional<std::string> holderRewardAddress;

  // The open wallet's part of the state.
  WalletSession& session() { return *this; }
  const WalletSession& session() const { return *this; }
};

}  // namespace tavro::engine
