// Engine commands of inference and the web services: public requests and
// their answers, the chat identity (never its private key), escrow
// delegation certificates, holder rewards, service standing, AI capability
// reads and the market ticker subscription.
#include <algorithm>

#include "engine/support/engine_error.h"
#include "engine/wallet_engine.h"
#include "host/core/engine_command_args.h"
#include "sdk/amount.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;
using Awaitable = boost::asio::awaitable<json>;

// An empty optional becomes JSON null and a present value goes through engine::toJson. The engine
// reads that may have no answer use this.
template <typename T>
json optionalJson(const std::optional<T>& value) {
  return value ? engine::toJson(*value) : json(nullptr);
}

// Reads the nested "request" object: model, prompt and maxTokens are required, priorityFeeTavi and
// isPrivate optional. Errors name the inner member, such as 'model', not 'request'.
engine::InferenceRequest inferenceRequestArgument(const json& args) {
  const json& request = commandMember(args, "request", json::value_t::object, "an object");
  engine::InferenceRequest parsed;
  parsed.model = stringArgument(request, "model");
  parsed.prompt = stringArgument(request, "prompt");
  double maxTokens = commandMember(request, "maxTokens", json::value_t::number_float, "a number").get<double>();
  // Out-of-range caps are kept out of range (clamped) so that building the
  // request refuses them with its own message.
  parsed.maxTokens = static_cast<int64_t>(std::clamp(maxTokens, -1.0, 4294967296.0));
  // An absent or null fee leaves the request's default in place; present text must parse as an
  // unsigned decimal.
  if (std::optional<std::string> fee = optionalStringArgument(request, "priorityFeeTavi")) {
    std::optional<uint64_t> value = sdk::parseDecimalU64(*fee);
    if (!value) throw engine::EngineError(engine::ErrorKind::InvalidInput, "argument 'priorityFeeTavi' must be a decimal amount of tavi");
    parsed.priorityFeeTavi = *value;
  }
  // isPrivate is read only when it is present and not null; otherwise the parsed default stays.
  if (request.contains("isPrivate") && !request["isPrivate"].is_null()) {
    parsed.isPrivate = commandMember(request, "isPrivate", json::value_t::boolean, "a boolean").get<bool>();
  }
  return parsed;
}

// maxPages sits inside "options". A missing or null options, or a missing or null maxPages, gives
// kDefaultPollPages, and an options that is not an object is refused.
size_t maxPagesArgument(const json& args) {
  auto options = args.find("options");
  if (options == args.end() || options->is_null()) return WalletEngine::kDefaultPollPages;
  if (!options->is_object()) throw engine::EngineError(engine::ErrorKind::InvalidInput, "argument 'options' must be an object");
  if (!options->contains("maxPages") || (*options)["maxPages"].is_null()) return WalletEngine::kDefaultPollPages;
  const json& pages = commandMember(*options, "maxPages", json::value_t::number_unsigned, "a whole number");
  // A given page count is capped at 1000, so 5000 polls at most 1000 pages; 0 passes through
  // unchanged.
  return std::min<uint64_t>(pages.get<uint64_t>(), 1000);
}

}  // namespace

void addInferenceCommands(EngineCommandTable& commands) {
  commands["engine.submitInference"] = [](CommandContext& context, const json& args) -> Awaitable {
    engine::InferenceRequest request = inferenceRequestArgument(args);
    // The request is fully parsed before the await, so malformed input never reaches the engine.
    co_return toWire(co_await context.engine.submitInference(std::move(request)));
  };
  commands["engine.pollInferenceResult"] = [](CommandContext& context, const json& args) -> Awaitable {
    // Both the request hash and the cursor are required strings, copied out before the await and
    // moved into the poll.
    std::string requestHash = stringArgument(args, "requestHashHex");
    std::string cursor = stringArgument(args, "cursorHash");
    size_t maxPages = maxPagesArgument(args);
    co_return toWire(co_await context.engine.pollInferenceResult(std::move(requestHash), std::move(cursor), maxPages));
  };
  commands["engine.chatKey"] = [](CommandContext& context, const json&) -> Awaitable {
    // The chat identity is read synchronously and converted with toWire.
    co_return toWire(context.engine.chatKey());
  };
  commands["engine.signEscrowDelegation"] = [](CommandContext& context, const json& args) -> Awaitable {
    co_return toWire(context.engine.signEscrowDelegation(stringArgument(args, "escrowKey")));
  };
  commands["engine.ipfsGateway"] = [](CommandContext& context, const json&) -> Awaitable {
    // The gateway and the web origin are synchronous reads returned as JSON directly.
    co_return context.engine.ipfsGateway();
  };
  commands["engine.webServiceOrigin"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return context.engine.webOrigin();
  };
  commands["engine.holderReward"] = [](CommandContext& context, const json&) -> Awaitable {
    // holderReward and serviceStandingFor answer null when the engine has no value.
    co_return optionalJson(co_await context.engine.holderReward());
  };
  commands["engine.serviceStandingFor"] = [](CommandContext& context, const json& args) -> Awaitable {
    std::string address = stringArgument(args, "address");
    co_return optionalJson(co_await context.engine.serviceStandingFor(std::move(address)));
  };
  commands["engine.fetchCapabilities"] = [](CommandContext& context, const json&) -> Awaitable {
    // Capabilities come back as a name-to-count map, sent as a JSON object, or as null when the
    // engine returns none.
    std::optional<std::map<std::string, int64_t>> counts = co_await context.engine.fetchCapabilities();
    co_return counts ? json(*counts) : json(nullptr);
  };
  commands["engine.fetchAiAvailability"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return optionalJson(co_await context.engine.fetchAiAvailability());
  };
  commands["engine.watchMarketTicker"] = [](CommandContext& context, const json&) -> Awaitable {
    // Answers whatever watchMarketTicker returns. Unwatching takes a non-negative whole "id", and
    // a negative or fractional id is refused.
    co_return context.engine.watchMarketTicker();
  };
  commands["engine.unwatchMarketTicker"] = [](CommandContext& context, const json& args) -> Awaitable {
    context.engine.unwatchMarketTicker(commandMember(args, "id", json::value_t::number_unsigned, "a whole number").get<uint64_t>());
    co_return nullptr;
  };
}

}  // namespace tavro::host
