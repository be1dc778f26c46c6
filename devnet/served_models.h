// The AI models the simulated miners serve, with the tier each belongs to.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::devnet {

struct ServedModel {
  std::string_view key;
  std::string_view modelIdHex;  // 64 lower-case hex: SHA-256 of the weight file
  std::string_view label;
  uint32_t tier;                // chat tier the model is offered under
  uint32_t vramGb;              // memory one shard needs, for availability figures
};

// Every model a devnet miner can serve, in the network's model-table order.
std::span<const ServedModel> servedModels();

// The model with this id (any letter case), or nothing.
std::optional<ServedModel> findServedModel(std::string_view modelIdHex);

// The models miner `index` serves: the model of tier index % 5, plus one
// extra model for some miners so that every model has at least one server
// once five or more miners run.
std::vector<ServedModel> modelsOfMiner(uint32_t index);

}  // namespace tavro::devnet
