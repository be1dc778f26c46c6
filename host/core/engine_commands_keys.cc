// Engine commands of the receive addresses and address checks.
#include <limits>

#include "host/core/engine_command_args.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;
using Awaitable = boost::asio::awaitable<json>;

// "count" is optional (default 30); a count of 0 or less lists only the
// addresses in use.
uint32_t countArgument(const json& args) {
  // An args that is not an object also falls back to 30 instead of throwing.
  if (!args.is_object() || !args.contains("count") || args["count"].is_null()) return 30;
  double count = commandMember(args, "count", json::value_t::number_float, "a number").get<double>();
  // Writing the test as !(count > 0) catches NaN as well as zero and negatives, and all of these
  // give 0.
  if (!(count > 0)) return 0;
  // Counts at or above the uint32_t maximum are capped before the cast, which would otherwise be
  // undefined. Fractions truncate, so 12.7 lists 12.
  if (count >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(count);
}

}  // namespace

void addKeysCommands(EngineCommandTable& commands) {
  commands["engine.validateAddress"] = [](CommandContext& context, const json& args) -> Awaitable {
    // The engine's check result goes back as is; no error is thrown for an invalid address.
    co_return context.engine.validateAddress(stringArgument(args, "text"));
  };
  commands["engine.newReceiveAddress"] = [](CommandContext& context, const json&) -> Awaitable {
    // Awaits the engine's new receive address and answers it directly.
    co_return co_await context.engine.newReceiveAddress();
  };
  commands["engine.selectReceiveAddress"] = [](CommandContext& context, const json& args) -> Awaitable {
    context.engine.selectReceiveAddress(stringArgument(args, "address"));
    co_return nullptr;
  };
  commands["engine.useAccount"] = [](CommandContext& context, const json& args) -> Awaitable {
    context.engine.useAccount(stringArgument(args, "address"));
    co_return nullptr;
  };
  commands["engine.listAccounts"] = [](CommandContext& context, const json& args) -> Awaitable {
    // The count is read before the await. Each AddressBalance is converted on its own, and an
    // empty result answers [].
    const uint32_t count = countArgument(args);
    json entries = json::array();
    for (const engine::AddressBalance& entry : co_await context.engine.listAccounts(count)) {
      entries.push_back(toWire(entry));
    }
    co_return entries;
  };
  commands["engine.getReceiveAddresses"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return context.engine.getReceiveAddresses();
  };
  commands["engine.canAddReceiveAddress"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return context.engine.canAddReceiveAddress();
  };
}

}  // namespace tavro::host
