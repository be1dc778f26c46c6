// The wallet engine's state as a whole: the open wallet's session and what
// outlives it. Every field is read and written on the engine thread only;
// operations of the engine change it and then emit.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/node/node_settings.h"
#include "engine/session/wallet_session.h"
#include "engine/spend/consolidate_run.h"
#include "sdk/types.h"
#include "sdk/wallet.h"

namespace tavro::engine {

using sdk::DaaScore;
using sdk::Tavi;

// Connection to the node: "disconnected", "connecting", "connected".
enum class ConnectionState { Disconnected, Connecting, Connected };
const char* toString(ConnectionState state);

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
  // Why the node was refused (it serves another network); none otherwise.
  std::optional<std::string> nodeRefusal;

  std::vector<std::string> hiddenWalletIds;  // as last read from or written to the store
  std::vector<std::string> accountOrder;     // account ids in the order the SDK lists them

  DaaScore coinbaseMaturity = 1000;
  DaaScore userTxMaturity = 16;

  bool txInFlight = false;
  std::optional<ConsolidateRun> consolidateRun;

  // The open wallet's part of the state.
  WalletSession& session() { return *this; }
  const WalletSession& session() const { return *this; }
};

}  // namespace tavro::engine
