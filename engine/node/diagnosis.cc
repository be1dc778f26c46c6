/*
 * Fills the node report records from SDK answers and writes them out as JSON. The connection test
 * has a success and a failure shape, coinDumpOf and balanceDumpOf copy node data into
 * text-friendly dumps, and the toJson overloads serialize each record, writing absent optionals as
 * JSON null and amounts and DAA scores as decimal text.
 */
#include "engine/node/diagnosis.h"

#include <limits>

#include "sdk/hex.h"

namespace tavro::engine {
namespace {

using nlohmann::json;

// Writes an empty optional as JSON null instead of leaving the key out, so every key appears in
// the output.
template <typename T>
json orNull(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

}  // namespace

ConnectionTestResult connectionTestSuccess(const sdk::GetServerInfoResponse& info) {
  ConnectionTestResult result;
  result.ok = true;
  result.synced = info.isSynced;
  result.daaScore = info.virtualDaaScore;
  result.version = info.serverVersion;
  result.networkId = info.networkId;
  result.utxoIndex = info.hasUtxoIndex;
  return result;
}

ConnectionTestResult connectionTestFailure(const std::string& message) {
  ConnectionTestResult result;
  // Keeps error non-empty, as ConnectionTestResult promises for a failed test.
  result.error = message.empty() ? kCouldNotReachNode : message;
  return result;
}

CoinDump coinDumpOf(const sdk::UtxoEntry& entry) {
  CoinDump dump;
  dump.address = entry.address;
  // Transaction id and script go out as hexadecimal text; amount and DAA score as decimal text.
  dump.outTxId = sdk::toHex(entry.outpoint.transactionId);
  dump.outIndex = entry.outpoint.index;
  dump.amount = std::to_string(entry.amount);
  dump.spkVersion = entry.scriptPublicKey.version;
  dump.spkScript = sdk::toHex(entry.scriptPublicKey.script);
  // The node sends the script as bytes, not as text.
  dump.spkScriptType = "object";
  dump.blockDaaScore = std::to_string(entry.blockDaaScore);
  dump.isCoinbase = entry.isCoinbase;
  return dump;
}

BalanceDump balanceDumpOf(const sdk::GetBalancesByAddressesResponse& answer) {
  BalanceDump dump;
  sdk::Tavi total = 0;
  for (const sdk::BalanceEntry& entry : answer.entries) {
    // A node entry without an address is listed as "?"; entries keep the node's order.
    dump.perAddress.push_back({entry.address.empty() ? "?" : entry.address, std::to_string(entry.balance)});
    // Saturating sum: when adding the balance would pass the largest Tavi, the total stays at that
    // maximum, so a total of max-5 plus a balance of 10 gives max.
    total = entry.balance > std::numeric_limits<sdk::Tavi>::max() - total ? std::numeric_limits<sdk::Tavi>::max()
                                                                          : total + entry.balance;
  }
  dump.totalTavi = std::to_string(total);
  return dump;
}

json toJson(const ConnectionTestResult& result) {
  // A failed test writes only ok and error; the node figures are left out rather than nulled.
  if (!result.ok) return {{"ok", false}, {"error", result.error}};
  // A passed test writes the node's figures, with the DAA score as decimal text.
  return {{"ok", true},
          {"synced", result.synced},
          {"daaScore", std::to_string(result.daaScore)},
          {"version", result.version},
          {"networkId", result.networkId},
          {"utxoIndex", result.utxoIndex}};
}

json toJson(const CoinDump& dump) {
  // Absent coin members become null; amount and blockDaaScore are already text.
  return {{"address", dump.address},
          {"outTxId", orNull(dump.outTxId)},
          {"outIndex", orNull(dump.outIndex)},
          {"amount", dump.amount},
          {"spkVersion", orNull(dump.spkVersion)},
          {"spkScript", orNull(dump.spkScript)},
          {"spkScriptType", dump.spkScriptType},
          {"blockDaaScore", dump.blockDaaScore},
          {"isCoinbase", orNull(dump.isCoinbase)}};
}

json toJson(const DiagnosticsReport& report) {
  json perAddress = json::array();
  for (const AddressBalanceDump& entry : report.perAddress) {
    perAddress.push_back({{"address", entry.address}, {"balanceTavi", entry.balanceTavi}});
  }
  json entries = json::array();
  for (const CoinDump& dump : report.entriesDump) entries.push_back(toJson(dump));
  // The variant keeps its kind in the output: a count becomes a JSON number, while "n/a" or
  // "error: ..." stays a string.
  json accountUtxoCount = std::holds_alternative<uint64_t>(report.accountUtxoCount)
                              ? json(std::get<uint64_t>(report.accountUtxoCount))
                              : json(std::get<std::string>(report.accountUtxoCount));
  // The arrays built above are moved in, as they are not used again.
  return {{"connected", report.connected},
          {"synced", report.synced},
          {"hasUtxoIndex", orNull(report.hasUtxoIndex)},
          {"nodeDaa", orNull(report.nodeDaa)},
          {"gotBalanceEvent", report.gotBalanceEvent},
          {"eventCount", report.eventCount},
          {"lastEventTypes", report.lastEventTypes},
          {"activateError", orNull(report.activateError)},
          {"nodeRefusal", orNull(report.nodeRefusal)},
          {"accountId", orNull(report.accountId)},
          {"addressCount", report.addressCount},
          {"firstAddress", orNull(report.firstAddress)},
          {"nodeUtxoCount", report.nodeUtxoCount},
          {"accountUtxoCount", std::move(accountUtxoCount)},
          {"perAddress", std::move(perAddress)},
          {"totalTavi", report.totalTavi},
          {"entriesDump", std::move(entries)},
          {"entriesDumpError", orNull(report.entriesDumpError)},
          {"rpcError", orNull(report.rpcError)}};
}

}  // namespace tavro::engine
