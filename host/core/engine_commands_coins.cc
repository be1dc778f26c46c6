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
  commands["engine.utxoStats"] = [](WalletEngine& engine, const json&) -> Awaitable {
    engine::UtxoStats stats = co_await engine.utxoStats();
    co_return json{{"count", stats.count}, {"totalTavi", std::to_string(stats.totalTavi)}};
  };
  commands["engine.refreshWalletTotals"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_await engine.refreshWalletTotals();
    co_return nullptr;
  };
  commands["engine.refreshBalanceFromUtxos"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_await engine.refreshBalanceFromUtxos();
    co_return nullptr;
  };
}

}  // namespace tavro::host
