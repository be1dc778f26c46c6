// Engine commands of consolidation, and the run record as the page sees it.
#include "engine/support/engine_error.h"
#include "engine/wallet_engine.h"
#include "host/core/engine_command_args.h"
#include "sdk/amount.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;
using Awaitable = boost::asio::awaitable<json>;

std::optional<sdk::Tavi> feeLimitArgument(const json& args) {
  std::optional<std::string> text = optionalStringArgument(args, "feeLimit");
  if (!text) return std::nullopt;
  std::optional<uint64_t> value = sdk::parseDecimalU64(*text);
  if (!value) throw engine::EngineError(engine::ErrorKind::InvalidInput, "argument 'feeLimit' must be a decimal amount of tavi");
  return value;
}

}  // namespace

json consolidateRunJson(const engine::ConsolidateRun& run) {
  return {{"running", run.running},
          {"round", run.round},
          {"roundsEstimate", run.roundsEstimate},
          {"startCount", run.startCount},
          {"remaining", run.remaining},
          {"txsSubmitted", run.txsSubmitted},
          {"txsFailed", run.txsFailed},
          {"txids", run.txids},
          {"feePaidTavi", std::to_string(run.feePaidTavi)},
          {"startedAt", run.startedAt},
          {"lastError", optionalText(run.lastError)},
          {"stopRequested", run.stopRequested},
          {"phase", run.phase}};
}

void addConsolidateCommands(EngineCommandTable& commands) {
  commands["engine.estimateConsolidateCost"] = [](WalletEngine& engine, const json&) -> Awaitable {
    engine::ConsolidateCost cost = co_await engine.estimateConsolidateCost();
    co_return json{{"utxoCount", cost.utxoCount},
                   {"txCount", cost.txCount},
                   {"rounds", cost.rounds},
                   {"runs", cost.runs},
                   {"txsPerRun", cost.txsPerRun},
                   {"feeTavi", std::to_string(cost.feeTavi)}};
  };
  commands["engine.consolidate"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    std::optional<sdk::Tavi> feeLimit = feeLimitArgument(args);
    co_return co_await engine.consolidate({}, feeLimit);
  };
  commands["engine.stopConsolidate"] = [](WalletEngine& engine, const json&) -> Awaitable {
    engine.stopConsolidate();
    co_return nullptr;
  };
  commands["engine.clearConsolidateRun"] = [](WalletEngine& engine, const json&) -> Awaitable {
    engine.clearConsolidateRun();
    co_return nullptr;
  };
}

}  // namespace tavro::host
