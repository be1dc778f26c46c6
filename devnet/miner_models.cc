/*
 * Assigns each simulated miner a chat tier by index, maps each tier to its chat model and an
 * optional extra model taken from the network's model table, and resolves a model by its hex id
 * regardless of letter case.
 */
#include "devnet/miner_models.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tavro::devnet {
namespace {

// The chat's model of each tier, then the extra model a miner of that tier
// also serves (the same key: none).
constexpr std::array<std::string_view, kChatTierCount> kTierModel{
    "qwen3.5-9b-abliterated", "glm-4-9b-0414", "gemma-4-12b-abliterated", "qwen3.8-27b", "kimi-linear-48b"};
// Where the extra entry equals the tier's model, `modelsOfMiner` adds nothing more for that tier.
constexpr std::array<std::string_view, kChatTierCount> kTierExtra{
    "split9b-bench", "glm-4-9b-0414", "gemma-4-12b-abliterated", "qwen3.6-27b", "deepseek-v4-flash"};
constexpr std::array<uint32_t, kChatTierCount> kTierVramGb{12, 12, 16, 24, 48};

}  // namespace

const inference::InferenceModel* findModelById(std::string_view modelIdHex) {
  auto same = [&](const inference::InferenceModel& model) {
    // Only the input is folded to lower case, so a match requires the table's ids to be lower case
    // and of the same length; for example, "AB12" matches "ab12".
    return std::equal(model.modelIdHex.begin(), model.modelIdHex.end(), modelIdHex.begin(), modelIdHex.end(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  };
  auto it = std::find_if(inference::INFERENCE_MODELS.begin(), inference::INFERENCE_MODELS.end(), same);
  return it == inference::INFERENCE_MODELS.end() ? nullptr : &*it;
}

// Tiers go round-robin: miner 7 is tier 2, and miner 5 is tier 0 again.
uint32_t tierOfMiner(uint32_t index) { return index % kChatTierCount; }

std::vector<const inference::InferenceModel*> modelsOfMiner(uint32_t index) {
  uint32_t tier = tierOfMiner(index);
  std::vector<const inference::InferenceModel*> models{inference::findInferenceModel(kTierModel[tier])};
  if (kTierExtra[tier] != kTierModel[tier]) models.push_back(inference::findInferenceModel(kTierExtra[tier]));
  return models;
}

// `at` throws std::out_of_range for a tier of 5 or more.
uint32_t tierVramGb(uint32_t tier) { return kTierVramGb.at(tier); }

}  // namespace tavro::devnet
