// What the engine reports about a node: the one-off connection test of the
// settings screen and the diagnostics report. Plain records and the pure
// steps that fill them; the engine's node unit does the talking.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sdk/rpc/messages.h"
#include "sdk/types.h"

namespace tavro::engine {

// The result of testConnection. The node's figures are present exactly when
// `ok`; `error` exactly when not.
struct ConnectionTestResult {
  bool ok = false;
  bool synced = false;
  sdk::DaaScore daaScore = 0;
  std::string version;
  std::string networkId;
  bool utxoIndex = false;
  std::string error;
};

// The message of a failed connection test that carries none of its own.
inline constexpr char kCouldNotReachNode[] = "Could not reach the node.";

ConnectionTestResult connectionTestSuccess(const sdk::GetServerInfoResponse& info);
// `message` is the failure's text; empty gives kCouldNotReachNode.
ConnectionTestResult connectionTestFailure(const std::string& message);

// One node coin as the node gave it, for the diagnostics dump.
struct CoinDump {
  std::string address;
  std::optional<std::string> outTxId;
  std::optional<uint32_t> outIndex;
  std::string amount;  // decimal
  std::optional<uint16_t> spkVersion;
  std::optional<std::string> spkScript;  // hexadecimal
  std::string spkScriptType;             // "string", "object" or "undefined"
  std::string blockDaaScore;             // decimal
  std::optional<bool> isCoinbase;
};

CoinDump coinDumpOf(const sdk::UtxoEntry& entry);

struct AddressBalanceDump {
  std::string address;      // "?" when the node gave none
  std::string balanceTavi;  // decimal
};

// The per-address balances of a getBalancesByAddresses answer and their sum
// (saturating, so a node's absurd figures cannot wrap it round).
struct BalanceDump {
  std::vector<AddressBalanceDump> perAddress;
  std::string totalTavi = "0";
};
BalanceDump balanceDumpOf(const sdk::GetBalancesByAddressesResponse& answer);

// The result of diagnose: the engine's view of the node, then what the node
// says about the account's addresses.
struct DiagnosticsReport {
  bool connected = false;
  bool synced = false;
  std::optional<bool> hasUtxoIndex;
  std::optional<std::string> nodeDaa;  // decimal
  bool gotBalanceEvent = false;
  uint64_t eventCount = 0;
  std::vector<std::string> lastEventTypes;
  std::optional<std::string> activateError;
  std::optional<std::string> nodeRefusal;  // the node serves another network
  std::optional<std::string> accountId;
  uint64_t addressCount = 0;
  std::optional<std::string> firstAddress;
  uint64_t nodeUtxoCount = 0;
  // The count, or "n/a" with no active account, or "error: {message}".
  std::variant<uint64_t, std::string> accountUtxoCount = std::string("n/a");
  std::vector<AddressBalanceDump> perAddress;
  std::string totalTavi = "0";
  std::vector<CoinDump> entriesDump;
  std::optional<std::string> entriesDumpError;
  std::optional<std::string> rpcError;
};

nlohmann::json toJson(const ConnectionTestResult& result);
nlohmann::json toJson(const CoinDump& dump);
nlohmann::json toJson(const DiagnosticsReport& report);

}  // namespace tavro::engine
