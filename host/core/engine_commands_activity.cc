// Engine commands of the activity history.
#include <algorithm>
#include <cmath>

#include "engine/support/engine_error.h"
#include "engine/wallet_engine.h"
#include "host/core/engine_command_args.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;
using Awaitable = boost::asio::awaitable<json>;

// The optional "limit" number, rounded down; negative counts as 0.
size_t limitArgument(const json& args, size_t fallback) {
  if (!args.contains("limit") || args["limit"].is_null()) return fallback;
  double limit = commandMember(args, "limit", json::value_t::number_float, "a number").get<double>();
  if (!std::isfinite(limit) || limit <= 0) return 0;
  return limit >= 1e9 ? static_cast<size_t>(1e9) : static_cast<size_t>(std::floor(limit));
}

json activityJson(const engine::ActivityEntry& entry) {
  return {{"id", entry.id},
          {"type", entry.type},
          {"direction", entry.direction},
          {"amountTavi", std::to_string(entry.amountTavi)},
          {"timestamp", entry.timestamp},
          {"fromAddress", optionalText(entry.fromAddress)},
          {"unconfirmed", entry.unconfirmed},
          {"notConfirmed", entry.notConfirmed}};
}

json receivedJson(const engine::ReceivedEntry& entry) {
  return {{"txid", entry.txid},
          {"amountTavi", std::to_string(entry.amountTavi)},
          {"daaScore", std::to_string(entry.daaScore)},
          {"isCoinbase", entry.isCoinbase ? json(*entry.isCoinbase) : json(nullptr)}};
}

// The "txids" list: at most kMaxTimesPerCall texts.
std::vector<std::string> txidsArgument(const json& args) {
  const char* expected = "a list of at most 500 transaction ids";
  const json& list = commandMember(args, "txids", json::value_t::array, expected);
  bool texts = std::all_of(list.begin(), list.end(), [](const json& txid) { return txid.is_string(); });
  if (list.size() > engine::kMaxTimesPerCall || !texts) {
    throw engine::EngineError(engine::ErrorKind::InvalidInput, std::string("argument 'txids' must be ") + expected);
  }
  return list.get<std::vector<std::string>>();
}

json transactionTimeJson(const engine::TransactionTime& time) {
  if (!time.block) return {{"txid", time.txid}, {"blockHash", nullptr}, {"timeMs", nullptr}, {"daaScore", nullptr}};
  return {{"txid", time.txid},
          {"blockHash", time.block->blockHash},
          {"timeMs", time.block->timeMs},
          {"daaScore", std::to_string(time.block->daaScore)}};
}

}  // namespace

void addActivityCommands(EngineCommandTable& commands) {
  commands["engine.history"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    std::vector<engine::ActivityEntry> entries = co_await engine.history(limitArgument(args, 50));
    json list = json::array();
    for (const engine::ActivityEntry& entry : entries) list.push_back(activityJson(entry));
    co_return list;
  };
  commands["engine.receivedEntries"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    std::vector<engine::ReceivedEntry> entries = co_await engine.receivedEntries(limitArgument(args, 100));
    json list = json::array();
    for (const engine::ReceivedEntry& entry : entries) list.push_back(receivedJson(entry));
    co_return list;
  };
  commands["engine.watchOverview"] = [](WalletEngine& engine, const json&) -> Awaitable {
    engine.watchOverview();
    co_return nullptr;
  };
  commands["engine.unwatchOverview"] = [](WalletEngine& engine, const json&) -> Awaitable {
    engine.unwatchOverview();
    co_return nullptr;
  };
  commands["engine.refreshOverview"] = [](WalletEngine& engine, const json&) -> Awaitable {
    engine.refreshOverview();
    co_return nullptr;
  };
  commands["engine.overviewLists"] = [](WalletEngine& engine, const json&) -> Awaitable {
    const engine::OverviewLists& lists = engine.overviewLists();
    json sent = json::array();
    for (const engine::ActivityEntry& entry : lists.sent) sent.push_back(activityJson(entry));
    json received = json::array();
    for (const engine::ReceivedEntry& entry : lists.received) received.push_back(receivedJson(entry));
    co_return json{{"revision", lists.revision}, {"sent", std::move(sent)}, {"received", std::move(received)}};
  };
  commands["engine.transactionTimes"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    std::vector<engine::TransactionTime> times = co_await engine.transactionTimes(txidsArgument(args));
    json list = json::array();
    for (const engine::TransactionTime& time : times) list.push_back(transactionTimeJson(time));
    co_return list;
  };
  commands["engine.clearLocalActivity"] = [](WalletEngine& engine, const json&) -> Awaitable {
    engine.clearLocalActivity();
    co_return nullptr;
  };
}

}  // namespace tavro::host
