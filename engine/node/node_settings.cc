/*
 * Defines the preset nodes and reads and writes the stored node choice as a JSON object with url
 * and networkId members. loadNodeSettings repairs a partly bad record member by member from the
 * fallback, while saveNodeSettings writes both members every time.
 */
#include "engine/node/node_settings.h"

#include "engine/store/key_value_store.h"
#include "tavro/build_settings.h"

namespace tavro::engine {
namespace {

std::string secureUrl(int port) {
  return std::string("wss://") + build::kPublicNodeHost + ":" + std::to_string(port);
}

std::string nonEmptyText(const nlohmann::json& record, const char* member, const std::string& fallback) {
  // A record that is not an object, or whose member is missing, not text or empty, yields the
  // fallback.
  if (!record.is_object()) return fallback;
  auto it = record.find(member);
  if (it == record.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return fallback;
  return it->get<std::string>();
}

}  // namespace

const std::map<std::string, NodeSettings>& nodePresets() {
  // Built once on first use and shared by every caller; the devnet preset is plain ws on the
  // loopback address.
  static const std::map<std::string, NodeSettings> presets = {
      {"mainnet", {secureUrl(23110), "mainnet"}},
      {"testnet-10", {secureUrl(23210), "testnet-10"}},
      {"devnet", {"ws://127.0.0.1:23610", "devnet"}},
  };
  return presets;
}

const NodeSettings& defaultNode() { return nodePresets().at("mainnet"); }

NodeSettings loadNodeSettings(KeyValueStore& store, const NodeSettings& fallback) {
  nlohmann::json stored;
  try {
    stored = store.readJsonOrSetAside(kNodeSettingsKey);
  } catch (const std::exception&) {
    return fallback;  // the store cannot be read now; the record stays
  }
  // A null record yields the fallback as a whole.
  if (stored.is_null()) return fallback;
  return {nonEmptyText(stored, "url", fallback.url), nonEmptyText(stored, "networkId", fallback.networkId)};
}

void saveNodeSettings(KeyValueStore& store, const NodeSettings& settings) {
  store.set(kNodeSettingsKey, toJson(settings).dump());
}

nlohmann::json toJson(const NodeSettings& settings) {
  return {{"url", settings.url}, {"networkId", settings.networkId}};
}

}  // namespace tavro::engine
