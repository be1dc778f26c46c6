// Engine commands of the receive addresses and address checks.
#include <limits>

#include "host/core/engine_command_args.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;
using Awaitable = boost::asio::awaitable<json>;

json addressBalanceJson(const engine::AddressBalance& entry) {
  return {{"address", entry.address},
          {"balanceTavi", std::to_string(entry.balanceTavi)},
          {"kind", entry.kind},
          {"isActive", entry.isActive}};
}

// "count" is optional (default 30); a count of 0 or less lists only the
// addresses in use.
uint32_t countArgument(const json& args) {
  if (!args.is_object() || !args.contains("count") || args["count"].is_null()) return 30;
  double count = commandMember(args, "count", json::value_t::number_float, "a number").get<double>();
  if (!(count > 0)) return 0;
  if (count >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(count);
}

}  // namespace

void addKeysCommands(EngineCommandTable& commands) {
  commands["engine.validateAddress"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    co_return engine.validateAddress(stringArgument(args, "text"));
  };
  commands["engine.newReceiveAddress"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return co_await engine.newReceiveAddress();
  };
  commands["engine.selectReceiveAddress"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    engine.selectReceiveAddress(stringArgument(args, "address"));
    co_return nullptr;
  };
  commands["engine.useAccount"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    engine.useAccount(stringArgument(args, "address"));
    co_return nullptr;
  };
  commands["engine.listAccounts"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    const uint32_t count = countArgument(args);
    json entries = json::array();
    for (const engine::AddressBalance& entry : co_await engine.listAccounts(count)) {
      entries.push_back(addressBalanceJson(entry));
    }
    co_return entries;
  };
  commands["engine.getReceiveAddresses"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return engine.getReceiveAddresses();
  };
  commands["engine.canAddReceiveAddress"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return engine.canAddReceiveAddress();
  };
}

}  // namespace tavro::host
