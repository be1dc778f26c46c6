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
  // An absent or null limit takes the caller's fallback: 50 for history and 100 for received
  // entries.
  if (!args.contains("limit") || args["limit"].is_null()) return fallback;
  double limit = commandMember(args, "limit", json::value_t::number_float, "a number").get<double>();
  // Non-finite values, +infinity included, give 0. This check runs before any cast, because
  // converting NaN or an oversized double to size_t is undefined.
  if (!std::isfinite(limit) || limit <= 0) return 0;
  // Values at or above 1e9 are capped there; anything smaller is floored, so 7.9 gives 7 and 0.4
  // gives 0.
  return limit >= 1e9 ? static_cast<size_t>(1e9) : static_cast<size_t>(std::floor(limit));
}

// The "txids" list: at most kMaxTimesPerCall texts.
std::vector<std::string> txidsArgument(const json& args) {
  // One message serves every refusal: a non-array, a list that is too long, or a list holding a
  // non-text element.
  const char* expected = "a list of at most 500 transaction ids";
  const json& list = commandMember(args, "txids", json::value_t::array, expected);
  bool texts = std::all_of(list.begin(), list.end(), [](const json& txid) { return txid.is_string(); });
  // The length and the element types are both checked before conversion, so the get below cannot
  // hit a non-string element.
  if (list.size() > engine::kMaxTimesPerCall || !texts) {
    throw engine::EngineError(engine::ErrorKind::InvalidInput, std::string("argument 'txids' must be ") + expected);
  }
  return list.get<std::vector<std::string>>();
}

}  // namespace

void addActivityCommands(EngineCommandTable& commands) {
  commands["engine.history"] = [](CommandContext& context, const json& args) -> Awaitable {
    // The limit is read before the await, so a bad limit fails without calling the engine; the
    // awaited list goes out through listWire.
    co_return listWire(co_await context.engine.history(limitArgument(args, 50)));
  };
  commands["engine.receivedEntries"] = [](CommandContext& context, const json& args) -> Awaitable {
    co_return listWire(co_await context.engine.receivedEntries(limitArgument(args, 100)));
  };
  commands["engine.watchOverview"] = [](CommandContext& context, const json&) -> Awaitable {
    // The watch, unwatch and refresh commands call the engine synchronously and answer null at
    // once.
    context.engine.watchOverview();
    co_return nullptr;
  };
  commands["engine.unwatchOverview"] = [](CommandContext& context, const json&) -> Awaitable {
    context.engine.unwatchOverview();
    co_return nullptr;
  };
  commands["engine.refreshOverview"] = [](CommandContext& context, const json&) -> Awaitable {
    context.engine.refreshOverview();
    co_return nullptr;
  };
  commands["engine.overviewLists"] = [](CommandContext& context, const json&) -> Awaitable {
    // overviewLists is read synchronously, with no await, and converted by toWire.
    co_return toWire(context.engine.overviewLists());
  };
  commands["engine.transactionTimes"] = [](CommandContext& context, const json& args) -> Awaitable {
    // The txids are validated before the engine is asked for their times.
    co_return listWire(co_await context.engine.transactionTimes(txidsArgument(args)));
  };
  commands["engine.clearLocalActivity"] = [](CommandContext& context, const json&) -> Awaitable {
    // Clearing the local activity answers null; the engine does the work.
    context.engine.clearLocalActivity();
    co_return nullptr;
  };
}

}  // namespace tavro::host
