// Engine commands of sending: the fee estimate and the payment.
#include "engine/support/engine_error.h"
#include "engine/wallet_engine.h"
#include "host/core/engine_command_args.h"
#include "sdk/amount.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;
using Awaitable = boost::asio::awaitable<json>;

// An amount in tavi, given as decimal text.
sdk::Tavi taviArgument(const json& args, const char* name) {
  // The amount must be a JSON string, not a number, and must parse as an unsigned decimal.
  // Otherwise InvalidInput names the argument.
  const std::string& text = stringArgument(args, name);
  std::optional<uint64_t> value = sdk::parseDecimalU64(text);
  if (!value) throw engine::EngineError(engine::ErrorKind::InvalidInput, std::string("argument '") + name + "' must be a decimal amount of tavi");
  return *value;
}

std::optional<sdk::Tavi> optionalTaviArgument(const json& args, const char* name) {
  // Absent or null reads as none; any other value goes through taviArgument, so a bare number is
  // refused.
  if (!args.contains(name) || args[name].is_null()) return std::nullopt;
  return taviArgument(args, name);
}

}  // namespace

void addSendCommands(EngineCommandTable& commands) {
  commands["engine.estimate"] = [](CommandContext& context, const json& args) -> Awaitable {
    // Every argument is parsed before the await, so bad input fails before the engine is asked.
    std::string destination = stringArgument(args, "destination");
    sdk::Tavi amount = taviArgument(args, "amount");
    // A missing priority fee counts as 0 tavi.
    sdk::Tavi priorityFee = optionalTaviArgument(args, "priorityFee").value_or(0);
    co_return toWire(co_await context.engine.estimate(std::move(destination), amount, priorityFee));
  };
  commands["engine.send"] = [](CommandContext& context, const json& args) -> Awaitable {
    std::string destination = stringArgument(args, "destination");
    sdk::Tavi amount = taviArgument(args, "amount");
    sdk::Tavi priorityFee = optionalTaviArgument(args, "priorityFee").value_or(0);
    // The fee cap is not defaulted; none is passed to the engine as is.
    std::optional<sdk::Tavi> feeCap = optionalTaviArgument(args, "feeCap");
    // The answer is the engine's send result, passed on unchanged.
    co_return co_await context.engine.send(std::move(destination), amount, priorityFee, feeCap);
  };
}

}  // namespace tavro::host
