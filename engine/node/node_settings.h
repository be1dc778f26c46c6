// The node the engine talks to: presets per network and the stored choice.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace tavro::engine {

class KeyValueStore;

struct NodeSettings {
  std::string url;        // "ws://" or "wss://", host, ":", port
  std::string networkId;  // "mainnet", "testnet-10", "devnet" or "simnet"
  bool operator==(const NodeSettings&) const = default;

  // The endpoint key: url and network id joined by a vertical bar.
  std::string endpoint() const { return url + "|" + networkId; }
};

// Presets keyed by network id: mainnet and testnet-10 on the public node host
// (secure WebSocket, ports 23110 and 23210), devnet on the local machine.
// "simnet" has no preset.
const std::map<std::string, NodeSettings>& nodePresets();

// The mainnet preset, used when nothing (or nothing readable) is stored.
const NodeSettings& defaultNode();

inline constexpr char kNodeSettingsKey[] = "tavro.node";

// The stored settings: absent or unparsable → a copy of `fallback`; an empty
// or non-text `url` / `networkId` falls back to the fallback's member.
NodeSettings loadNodeSettings(KeyValueStore& store, const NodeSettings& fallback = defaultNode());

// Stores the settings as JSON; a store failure is passed on (tavro::Error).
void saveNodeSettings(KeyValueStore& store, const NodeSettings& settings);

nlohmann::json toJson(const NodeSettings& settings);

}  // namespace tavro::engine
