// Engine commands of coins and balances.
#include "engine/wallet_engine.h"
#include "host/core/engine_command_args.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;
using Awaitable = boost::asio::awaitable<json>;

}  // namespace

void addCoinsCommands(EngineCommandTable& commands) {
  // utxoStats is awaited and converted with toWire.
  commands["engine.utxoStats"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return toWire(co_await context.engine.utxoStats());
  };
  commands["engine.refreshWalletTotals"] = [](CommandContext& context, const json&) -> Awaitable {
    // Both refresh commands await the engine's work and answer null, so the caller learns only
    // whether it finished or threw.
    co_await context.engine.refreshWalletTotals();
    co_return nullptr;
  };
  commands["engine.refreshBalanceFromUtxos"] = [](CommandContext& context, const json&) -> Awaitable {
    co_await context.engine.refreshBalanceFromUtxos();
    co_return nullptr;
  };
}

}  // namespace tavro::host
