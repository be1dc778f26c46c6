// The connection test of the settings screen and the diagnostics report.
#include "engine/node/network_check.h"
#include "engine/node/node_calls.h"
#include "engine/support/with_timeout.h"
#include "engine/wallet_engine.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine {
namespace {

// Each call owns what it touches: withTimeout lets a call outlive its caller.

boost::asio::awaitable<sdk::GetServerInfoResponse> serverInfoOf(std::shared_ptr<sdk::RpcClient> client) {
  // Each helper takes its client or wallet by value, so the object lives as long as the coroutine
  // that uses it.
  co_return co_await client->getServerInfo();
}

boost::asio::awaitable<sdk::GetBalancesByAddressesResponse> walletBalances(std::shared_ptr<sdk::Wallet> wallet,
                                                                           std::vector<std::string> addresses) {
  co_return co_await wallet->rpc().getBalancesByAddresses(std::move(addresses));
}

boost::asio::awaitable<std::vector<sdk::UtxoEntry>> accountUtxos(std::shared_ptr<sdk::Wallet> wallet,
                                                                 std::string accountId,
                                                                 std::vector<std::string> addresses) {
  co_return co_await wallet->accountsGetUtxos(std::move(accountId), std::move(addresses));
}

// diagnose, step 3: every coin of the addresses as the node gives it.
boost::asio::awaitable<void> dumpEntries(DiagnosticsReport& report, std::shared_ptr<sdk::Wallet> wallet,
                                         std::vector<std::string> addresses) {
  // If the call fails, the error text is recorded in place of the dump and the diagnosis goes on.
  try {
    sdk::GetUtxosByAddressesResponse dump = co_await withTimeout(
        utxosVia(wallet, std::move(addresses)), WalletEngine::kDiagnoseCallTimeout, "getUtxosByAddresses-dump");
    for (const sdk::UtxoEntry& entry : dump.entries) report.entriesDump.push_back(coinDumpOf(entry));
  } catch (const std::exception& error) {
    report.entriesDumpError = error.what();
  }
}

// diagnose, step 4: only a failed balance read ends it, in rpcError.
boost::asio::awaitable<void> askNodeAboutAddresses(DiagnosticsReport& report, std::shared_ptr<sdk::Wallet> wallet,
                                                   std::vector<std::string> addresses,
                                                   std::optional<std::string> accountId) {
  const auto limit = WalletEngine::kDiagnoseCallTimeout;
  // A failed or late server-info call is ignored, and synced and hasUtxoIndex keep the values
  // copied from engine state.
  try {
    sdk::GetServerInfoResponse info = co_await withTimeout(serverInfoVia(wallet), limit, "getServerInfo");
    report.hasUtxoIndex = info.hasUtxoIndex;
    report.synced = info.isSynced;
  } catch (const std::exception&) {
  }
  try {
    BalanceDump balances =
        balanceDumpOf(co_await withTimeout(walletBalances(wallet, addresses), limit, "getBalancesByAddresses"));
    report.perAddress = std::move(balances.perAddress);
    report.totalTavi = std::move(balances.totalTavi);
  } catch (const std::exception& error) {
    // Without balances, the utxo counts are not requested at all.
    report.rpcError = error.what();
    co_return;
  }
  try {
    sdk::GetUtxosByAddressesResponse utxos =
        co_await withTimeout(utxosVia(wallet, addresses), limit, "getUtxosByAddresses");
    // A failure here leaves nodeUtxoCount unset.
    report.nodeUtxoCount = utxos.entries.size();
  } catch (const std::exception&) {
  }
  // Without an account, only the address-level calls are made.
  if (!accountId) co_return;
  try {
    std::vector<sdk::UtxoEntry> utxos =
        co_await withTimeout(accountUtxos(wallet, *accountId, addresses), limit, "accountsGetUtxos");
    report.accountUtxoCount = static_cast<uint64_t>(utxos.size());
  } catch (const std::exception& error) {
    // accountUtxoCount holds either the number of coins or the error text.
    report.accountUtxoCount = std::string("error: ") + error.what();
  }
}

}  // namespace

// The test uses its own client, separate from the wallet's connection, so testing a node leaves
// the current session untouched.
boost::asio::awaitable<ConnectionTestResult> WalletEngine::testConnection(std::string url, std::string networkId) {
  requireSdk();
  std::shared_ptr<sdk::RpcClient> client;
  ConnectionTestResult result;
  try {
    sdk::RpcClientOptions options;
    options.url = std::move(url);
    options.encoding = sdk::Encoding::Borsh;
    options.networkId = networkId;
    client = std::make_shared<sdk::RpcClient>(executor_, std::move(options));
    sdk::ConnectOptions connectOptions;
    connectOptions.strategy = sdk::ConnectStrategy::Fallback;
    connectOptions.timeoutDuration = kConnectionTestTimeoutMs;
    co_await client->connect(connectOptions);
    // A node that accepts the connection but never answers must not keep the
    // settings screen waiting for ever.
    sdk::GetServerInfoResponse info = co_await withTimeout(
        serverInfoOf(client), std::chrono::milliseconds(kConnectionTestTimeoutMs), "getServerInfo");
    // A node that answers but serves another network is reported as a failure, with the refusal
    // text.
    std::optional<std::string> refusal = networkMismatch(networkId, info.networkId);
    result = refusal ? connectionTestFailure(*refusal) : connectionTestSuccess(info);
  } catch (const std::exception& error) {
    result = connectionTestFailure(error.what());
  }
  // Runs after success and after any caught failure. If building the client threw, client is still
  // null and nothing is closed.
  if (client) client->disconnect();
  co_return result;
}

// Copies only what the engine already knows, with no node calls. nodeDaa is written in decimal,
// and firstAddress is set only when addresses exist.
void WalletEngine::fillDiagnosticsFromState(DiagnosticsReport& report) const {
  report.connected = state_.conn == ConnectionState::Connected;
  report.synced = state_.synced;
  report.hasUtxoIndex = state_.hasUtxoIndex;
  if (state_.nodeDaa) report.nodeDaa = std::to_string(*state_.nodeDaa);
  report.gotBalanceEvent = state_.gotBalanceEvent;
  report.eventCount = state_.eventCount;
  report.lastEventTypes.assign(state_.lastEventTypes.begin(), state_.lastEventTypes.end());
  report.activateError = state_.activateError;
  report.nodeRefusal = state_.nodeRefusal;
  report.accountId = state_.accountId;
  report.addressCount = state_.accountAddresses.size();
  if (!state_.accountAddresses.empty()) report.firstAddress = state_.accountAddresses.front();
}

// With no wallet or no addresses, the report holds the state copy only. Otherwise the dump runs
// before the node questions, and each step records its own errors in the report.
boost::asio::awaitable<DiagnosticsReport> WalletEngine::diagnose() {
  DiagnosticsReport report;
  fillDiagnosticsFromState(report);
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  if (!wallet || state_.accountAddresses.empty()) co_return report;
  co_await dumpEntries(report, wallet, state_.accountAddresses);
  co_await askNodeAboutAddresses(report, wallet, state_.accountAddresses, state_.accountId);
  co_return report;
}

}  // namespace tavro::engine
