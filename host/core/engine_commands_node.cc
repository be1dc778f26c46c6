// Node commands of the engine channel: the settings screen's connection test
// and the diagnostics report.
#include "engine/node/diagnosis.h"
#include "host/core/engine_command_args.h"

namespace tavro::host {

using nlohmann::json;
using engine::WalletEngine;
using Awaitable = boost::asio::awaitable<json>;

void addNodeCommands(EngineCommandTable& commands) {
  commands["engine.testConnection"] = [](CommandContext& context, const json& args) -> Awaitable {
    std::string url = stringArgument(args, "url");
    std::string networkId = stringArgument(args, "networkId");
    co_return engine::toJson(co_await context.engine.testConnection(std::move(url), std::move(networkId)));
  };
  commands["engine.diagnose"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return engine::toJson(co_await context.engine.diagnose());
  };
}

}  // namespace tavro::host
