#include "host/core/engine_channel.h"

#include "engine/session/auto_lock.h"
#include "host/core/engine_command_args.h"
#include "sdk/error.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;

engine::NodeSettings nodeSettingsArgument(const json& args) {
  const json& settings = commandMember(args, "settings", json::value_t::object, "an object");
  return {stringArgument(settings, "url"), stringArgument(settings, "networkId")};
}

json walletSummaryJson(const engine::WalletSummary& summary) {
  return {{"accountId", summary.accountId},
          {"prvKeyDataId", optionalText(summary.prvKeyDataId)},
          {"alias", summary.alias},
          {"receiveAddress", optionalText(summary.receiveAddress)},
          {"hasSeed", summary.hasSeed},
          {"balanceTavi", summary.balanceTavi ? json(std::to_string(*summary.balanceTavi)) : json(nullptr)}};
}

json statusJson(const engine::EngineStatus& status) {
  return {{"initialized", status.initialized},
          {"addressPrefix", optionalText(status.addressPrefix)},
          {"conn", engine::toString(status.conn)},
          {"synced", status.synced}};
}

// The overview lists' flags; the lists themselves are read with
// engine.overviewLists when `revision` moves.
json overviewJson(const engine::OverviewLists& lists) {
  return {{"revision", lists.revision},
          {"loading", lists.loading},
          {"loadedOnce", lists.loadedOnce},
          {"error", optionalText(lists.error)}};
}

using Awaitable = boost::asio::awaitable<json>;

}  // namespace

void addLifecycleCommands(EngineCommandTable& commands) {
  commands["engine.init"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_await engine.init();
    co_return nullptr;
  };
  commands["engine.getStatus"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return statusJson(engine.getStatus());
  };
  commands["engine.lock"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_await engine.lock();
    co_return nullptr;
  };
  commands["engine.exists"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return co_await engine.exists();
  };
  commands["engine.loadNodeSettings"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return engine::toJson(engine::loadNodeSettings(engine.store(), engine.config().fallbackNode));
  };
  commands["engine.saveNodeSettings"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    engine::saveNodeSettings(engine.store(), nodeSettingsArgument(args));
    co_return nullptr;
  };
  commands["engine.setNode"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    co_await engine.setNode(nodeSettingsArgument(args));
    co_return nullptr;
  };
  commands["engine.loadAutoLockMinutes"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return engine::loadAutoLockMinutes(engine.store());
  };
  commands["engine.saveAutoLockMinutes"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    double minutes = commandMember(args, "minutes", json::value_t::number_float, "a number").get<double>();
    engine::saveAutoLockMinutes(engine.store(), minutes);
    co_return nullptr;
  };
  commands["engine.saveSettings"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    engine::NodeSettings settings = nodeSettingsArgument(args);
    double minutes = commandMember(args, "autoLockMinutes", json::value_t::number_float, "a number").get<double>();
    engine::SavedSettings saved = co_await engine.saveSettings(std::move(settings), minutes);
    co_return json{{"autoLockMinutes", saved.autoLockMinutes}, {"nodeChanged", saved.nodeChanged}};
  };
  commands["engine.getState"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return stateSnapshot(engine);
  };
}

const std::map<std::string, EngineCommand, std::less<>>& engineCommands() {
  static const EngineCommandTable commands = [] {
    EngineCommandTable table;
    addLifecycleCommands(table);
    addCoinsCommands(table);
    addActivityCommands(table);
    addInferenceCommands(table);
    addRegistryCommands(table);
    addKeysCommands(table);
    addSendCommands(table);
    addConsolidateCommands(table);
    addNodeCommands(table);
    addChatCommands(table);
    addLabelsCommands(table);
    return table;
  }();
  return commands;
}

json stateSnapshot(const WalletEngine& engine) {
  const engine::EngineState& s = engine.state();
  json wallets = json::array();
  for (const engine::WalletSummary& summary : s.wallets) wallets.push_back(walletSummaryJson(summary));
  const engine::WalletSummary* active = engine.activeWallet();
  return {
      {"initialized", s.sdkReady},
      {"addressPrefix", optionalText(s.addressPrefix)},
      {"conn", engine::toString(s.conn)},
      {"synced", s.synced},
      {"scanning", s.scanning},
      {"nodeDaa", s.nodeDaa ? json(std::to_string(*s.nodeDaa)) : json(nullptr)},
      {"hasUtxoIndex", s.hasUtxoIndex ? json(*s.hasUtxoIndex) : json(nullptr)},
      {"networkId", s.networkId},
      {"nodeSettings", engine::toJson(s.nodeSettings)},
      {"accountId", optionalText(s.accountId)},
      {"isOpen", engine.isOpen()},
      {"wallets", std::move(wallets)},
      {"walletCount", engine.walletCount()},
      {"activeWallet", active ? walletSummaryJson(*active) : json(nullptr)},
      {"switchingWallet", optionalText(s.switchingWallet)},
      {"hiddenWalletIds", s.hiddenWalletIds},
      {"receiveAddress", optionalText(s.receiveAddress)},
      {"receiveAddresses", s.receiveAddresses},
      {"canAddReceiveAddress", engine.canAddReceiveAddress()},
      {"balance", {{"mature", std::to_string(s.balance.mature)}, {"pending", std::to_string(s.balance.pending)}}},
      {"totalBalanceTavi", std::to_string(engine.totalBalanceTavi())},
      {"txInFlight", s.txInFlight},
      {"marketTicker", marketTickerJson(engine.marketTicker())},
      {"consolidateRun", s.consolidateRun ? consolidateRunJson(*s.consolidateRun) : json(nullptr)},
      {"isConsolidating", engine.isConsolidating()},
      {"activateError", optionalText(s.activateError)},
      {"eventCount", s.eventCount},
      {"lastEventTypes", s.lastEventTypes},
      {"chat", chatSnapshot(engine)},
      {"overview", overviewJson(engine.overviewLists())},
  };
}

}  // namespace tavro::host
