/*
 * Holds the name-to-handler table the bridge uses for engine commands, and builds the state
 * snapshot it pushes to the page. Each handler is a coroutine that takes the CommandContext and
 * the request's args object and yields the JSON result; the bridge runs it on the engine runtime.
 * A throw from argument parsing or from the engine becomes the bridge's error answer. The
 * lifecycle group is defined here, and the other groups are added by their own functions when the
 * table is first built.
 */
#include "host/core/engine_channel.h"

#include "chat/chat_session.h"
#include "engine/session/auto_lock.h"
#include "host/core/engine_command_args.h"
#include "sdk/error.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;

// Reads args.settings as an object and then its url and networkId strings; a missing or mistyped
// member throws and ends the command with an error.
engine::NodeSettings nodeSettingsArgument(const json& args) {
  const json& settings = commandMember(args, "settings", json::value_t::object, "an object");
  return {stringArgument(settings, "url"), stringArgument(settings, "networkId")};
}

using Awaitable = boost::asio::awaitable<json>;

}  // namespace

void addLifecycleCommands(EngineCommandTable& commands) {
  // Commands with nothing to return answer null, so the page still receives ok true with a null
  // result.
  commands["engine.init"] = [](CommandContext& context, const json&) -> Awaitable {
    co_await context.engine.init();
    co_return nullptr;
  };
  commands["engine.getStatus"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return toWire(context.engine.getStatus());
  };
  commands["engine.lock"] = [](CommandContext& context, const json&) -> Awaitable {
    co_await context.engine.lock();
    co_return nullptr;
  };
  commands["engine.exists"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return co_await context.engine.exists();
  };
  commands["engine.loadNodeSettings"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return engine::toJson(engine::loadNodeSettings(context.engine.store(), context.engine.config().fallbackNode));
  };
  commands["engine.saveNodeSettings"] = [](CommandContext& context, const json& args) -> Awaitable {
    engine::saveNodeSettings(context.engine.store(), nodeSettingsArgument(args));
    co_return nullptr;
  };
  commands["engine.setNode"] = [](CommandContext& context, const json& args) -> Awaitable {
    co_await context.engine.setNode(nodeSettingsArgument(args));
    co_return nullptr;
  };
  commands["engine.loadAutoLockMinutes"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return engine::loadAutoLockMinutes(context.engine.store());
  };
  commands["engine.saveAutoLockMinutes"] = [](CommandContext& context, const json& args) -> Awaitable {
    // The minutes must pass commandMember's check against number_float and are then read as a
    // double.
    double minutes = commandMember(args, "minutes", json::value_t::number_float, "a number").get<double>();
    engine::saveAutoLockMinutes(context.engine.store(), minutes);
    co_return nullptr;
  };
  commands["engine.saveSettings"] = [](CommandContext& context, const json& args) -> Awaitable {
    engine::NodeSettings settings = nodeSettingsArgument(args);
    double minutes = commandMember(args, "autoLockMinutes", json::value_t::number_float, "a number").get<double>();
    // The settings are parsed before the minutes, so when both are wrong the settings error is the
    // one reported.
    co_return toWire(co_await context.engine.saveSettings(std::move(settings), minutes));
  };
  commands["engine.getState"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return stateSnapshot(context);
  };
}

const std::map<std::string, EngineCommand, std::less<>>& engineCommands() {
  // Built once, on the first call (function-local static with thread-safe initialisation), and
  // never changed afterwards, which lets the bridge hold handlers by reference. Each group assigns
  // with operator[], so a later group replaces an earlier handler of the same name.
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

// A read-only view of the engine state for the page; nothing in the engine is changed.
json stateSnapshot(const CommandContext& context) {
  const WalletEngine& engine = context.engine;
  const engine::EngineState& s = engine.state();
  json wallets = json::array();
  for (const engine::WalletSummary& summary : s.wallets) wallets.push_back(toWire(summary));
  const engine::WalletSummary* active = engine.activeWallet();
  // Large integers (the node DAA score, the balances, the total) go out as decimal strings, so
  // JavaScript numbers, which are exact only up to 2^53, do not round them. Absent optionals
  // become null, and so does chat when the context has no session.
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
      {"activeWallet", active ? toWire(*active) : json(nullptr)},
      {"switchingWallet", optionalText(s.switchingWallet)},
      {"hiddenWalletIds", s.hiddenWalletIds},
      {"receiveAddress", optionalText(s.receiveAddress)},
      {"receiveAddresses", s.receiveAddresses},
      {"canAddReceiveAddress", engine.canAddReceiveAddress()},
      {"balance", {{"mature", std::to_string(s.balance.mature)}, {"pending", std::to_string(s.balance.pending)}}},
      {"totalBalanceTavi", std::to_string(engine.totalBalanceTavi())},
      {"txInFlight", s.txInFlight},
      {"marketTicker", toWire(engine.marketTicker())},
      {"consolidateRun", s.consolidateRun ? toWire(*s.consolidateRun) : json(nullptr)},
      {"isConsolidating", engine.isConsolidating()},
      {"activateError", optionalText(s.activateError)},
      {"eventCount", s.eventCount},
      {"lastEventTypes", s.lastEventTypes},
      {"chat", context.chat ? context.chat->snapshot() : json(nullptr)},
      {"overview", overviewStateWire(engine.overviewLists())},
  };
}

}  // namespace tavro::host
