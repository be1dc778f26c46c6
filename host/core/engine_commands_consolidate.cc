// Engine commands of consolidation.
#include "engine/support/engine_error.h"
#include "engine/wallet_engine.h"
#include "host/core/engine_command_args.h"
#include "sdk/amount.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;
using Awaitable = boost::asio::awaitable<json>;

// An absent or null feeLimit means no limit. A non-string such as a bare number is refused by
// optionalStringArgument, and text that parseDecimalU64 rejects gets its own InvalidInput message.
std::optional<sdk::Tavi> feeLimitArgument(const json& args) {
  std::optional<std::string> text = optionalStringArgument(args, "feeLimit");
  if (!text) return std::nullopt;
  std::optional<uint64_t> value = sdk::parseDecimalU64(*text);
  if (!value) throw engine::EngineError(engine::ErrorKind::InvalidInput, "argument 'feeLimit' must be a decimal amount of tavi");
  return value;
}

}  // namespace

void addConsolidateCommands(EngineCommandTable& commands) {
  commands["engine.estimateConsolidateCost"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return toWire(co_await context.engine.estimateConsolidateCost());
  };
  commands["engine.consolidate"] = [](CommandContext& context, const json& args) -> Awaitable {
    // The fee limit is parsed before the await, so a bad argument fails without starting a run;
    // the first consolidate argument is passed empty as {}.
    std::optional<sdk::Tavi> feeLimit = feeLimitArgument(args);
    co_return co_await context.engine.consolidate({}, feeLimit);
  };
  commands["engine.stopConsolidate"] = [](CommandContext& context, const json&) -> Awaitable {
    // Stopping and clearing a run are synchronous calls that answer null.
    context.engine.stopConsolidate();
    co_return nullptr;
  };
  commands["engine.clearConsolidateRun"] = [](CommandContext& context, const json&) -> Awaitable {
    context.engine.clearConsolidateRun();
    co_return nullptr;
  };
}

}  // namespace tavro::host
