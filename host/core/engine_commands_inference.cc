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

template <typename T>
json optionalJson(const std::optional<T>& value) {
  return value ? engine::toJson(*value) : json(nullptr);
}

engine::InferenceRequest inferenceRequestArgument(const json& args) {
  const json& request = commandMember(args, "request", json::value_t::object, "an object");
  engine::InferenceRequest parsed;
  parsed.model = stringArgument(request, "model");
  parsed.prompt = stringArgument(request, "prompt");
  double maxTokens = commandMember(request, "maxTokens", json::value_t::number_float, "a number").get<double>();
  // Out-of-range caps are kept out of range (clamped) so that building the
  // request refuses them with its own message.
  parsed.maxTokens = static_cast<int64_t>(std::clamp(maxTokens, -1.0, 4294967296.0));
  if (std::optional<std::string> fee = optionalStringArgument(request, "priorityFeeTavi")) {
    std::optional<uint64_t> value = sdk::parseDecimalU64(*fee);
    if (!value) throw engine::EngineError(engine::ErrorKind::InvalidInput, "argument 'priorityFeeTavi' must be a decimal amount of tavi");
    parsed.priorityFeeTavi = *value;
  }
  if (request.contains("isPrivate") && !request["isPrivate"].is_null()) {
    parsed.isPrivate = commandMember(request, "isPrivate", json::value_t::boolean, "a boolean").get<bool>();
  }
  return parsed;
}

size_t maxPagesArgument(const json& args) {
  auto options = args.find("options");
  if (options == args.end() || options->is_null()) return WalletEngine::kDefaultPollPages;
  if (!options->is_object()) throw engine::EngineError(engine::ErrorKind::InvalidInput, "argument 'options' must be an object");
  if (!options->contains("maxPages") || (*options)["maxPages"].is_null()) return WalletEngine::kDefaultPollPages;
  const json& pages = commandMember(*options, "maxPages", json::value_t::number_unsigned, "a whole number");
  return std::min<uint64_t>(pages.get<uint64_t>(), 1000);
}

}  // namespace

void addInferenceCommands(EngineCommandTable& commands) {
  commands["engine.submitInference"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    engine::InferenceRequest request = inferenceRequestArgument(args);
    engine::InferenceSubmission done = co_await engine.submitInference(std::move(request));
    co_return json{{"txId", done.txId},
                   {"rewardTavi", std::to_string(done.rewardTavi)},
                   {"feeTavi", std::to_string(done.feeTavi)},
                   {"requestHashHex", done.requestHashHex},
                   {"cursorHash", done.cursorHash}};
  };
  commands["engine.pollInferenceResult"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    std::string requestHash = stringArgument(args, "requestHashHex");
    std::string cursor = stringArgument(args, "cursorHash");
    size_t maxPages = maxPagesArgument(args);
    engine::InferencePoll poll = co_await engine.pollInferenceResult(std::move(requestHash), std::move(cursor), maxPages);
    json result = poll.result ? json{{"cidV0", poll.result->cidV0}, {"url", poll.result->url}} : json(nullptr);
    co_return json{{"result", std::move(result)}, {"cursorHash", poll.cursorHash}};
  };
  commands["engine.chatKey"] = [](WalletEngine& engine, const json&) -> Awaitable {
    const engine::ChatKey& key = engine.chatKey();
    co_return json{{"owner", key.owner}, {"address", key.address}};
  };
  commands["engine.signEscrowDelegation"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    engine::EscrowDelegation delegation = engine.signEscrowDelegation(stringArgument(args, "escrowKey"));
    co_return json{{"cert", delegation.cert}, {"address", delegation.address}};
  };
  commands["engine.ipfsGateway"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return engine.ipfsGateway();
  };
  commands["engine.webServiceOrigin"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return engine.webOrigin();
  };
  commands["engine.holderReward"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return optionalJson(co_await engine.holderReward());
  };
  commands["engine.serviceStandingFor"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    std::string address = stringArgument(args, "address");
    co_return optionalJson(co_await engine.serviceStandingFor(std::move(address)));
  };
  commands["engine.fetchCapabilities"] = [](WalletEngine& engine, const json&) -> Awaitable {
    std::optional<std::map<std::string, int64_t>> counts = co_await engine.fetchCapabilities();
    co_return counts ? json(*counts) : json(nullptr);
  };
  commands["engine.fetchAiAvailability"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return optionalJson(co_await engine.fetchAiAvailability());
  };
  commands["engine.watchMarketTicker"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return engine.watchMarketTicker();
  };
  commands["engine.unwatchMarketTicker"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    engine.unwatchMarketTicker(commandMember(args, "id", json::value_t::number_unsigned, "a whole number").get<uint64_t>());
    co_return nullptr;
  };
}

json marketTickerJson(const std::optional<engine::MarketTicker>& ticker) {
  if (!ticker) return nullptr;
  return {{"lastPrice", ticker->lastPrice},
          {"priceInt", std::to_string(ticker->priceInt)},
          {"priceScale", ticker->priceScale},
          {"changePercent", ticker->changePercent}};
}

}  // namespace tavro::host
