/*
 * Holds a fixed table of the models devnet miners serve and answers three questions about it: the
 * whole table, the entry with a given id, and which entries the miner with a given index offers.
 * Lookups scan the table in order, and miner assignment maps the index onto five tiers through two
 * small arrays of positions in that table.
 */
#include "devnet/served_models.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tavro::devnet {
namespace {

// Each entry is key, id text, label, tier and memory per shard; the tier arrays below refer to
// entries by their position here, so reordering entries changes which miners serve what.
constexpr std::array<ServedModel, 8> kModels{{
    {"qwen3.5-9b-abliterated", "bd34568cd89f5f19c6c3a6e1a61b929bc868709409eaad8e672d85f3c1eb5710",
     "Qwen3.5-9B (uncensored)", 0, 12},
    {"glm-4-9b-0414", "fa2f13be0850e26c5ce86c7ac79da85e300c1da8b3290f9a18d47105f1f2140a",
     "GLM-4-9B (uncensored)", 1, 12},
    {"gemma-4-12b-abliterated", "399984045600f7d58d1b2cf01e6a4bf466fa15c7ac31bd0dd1a71e003b617cc6",
     "Gemma-4-12B (uncensored)", 2, 16},
    {"qwen3.6-27b", "b8bdc01fa407eab943e4fefc807483b39f8142785256049e1f559698a5284746",
     "Qwen3.6-27B (uncensored)", 3, 24},
    {"qwen3.8-27b", "73740b443bdc00afda5fa34eb9999d3fea77dcc3f6de238fab701394cdc96fb3",
     "Qwen3.8-27B (uncensored)", 3, 24},
    {"kimi-linear-48b", "3dc09358ad75c6ef0c9c86ee4f47c4d6acda961fecbd0e4f9cf55e8f0fdffddb",
     "Kimi-Linear-48B (uncensored)", 4, 48},
    {"split9b-bench", "1f22b2133c40b16d0ba15dffb4823f889b76eb834fe6c90dedc6a38d504a46cb",
     "Qwen3.5-9B bench (2 shards)", 0, 8},
    {"deepseek-v4-flash", "918570a84e9e18322110170332f80a9225e078ca7fc7b54fcda3a7f45ab65810",
     "DeepSeek-V4-Flash (uncensored, 6 shards)", 4, 80},
}};

// Primary model of each tier (the chat's tier models).
constexpr std::array<size_t, 5> kTierModel{0, 1, 2, 4, 5};
// Extra model of the miner whose tier is the index.
constexpr std::array<size_t, 5> kTierExtra{6, 1, 2, 3, 7};

}  // namespace

std::span<const ServedModel> servedModels() { return kModels; }

std::optional<ServedModel> findServedModel(std::string_view modelIdHex) {
  auto same = [&](const ServedModel& model) {
    // Matches only when both texts have the same length and each stored character equals the
    // lower-cased query character, so "AB12" would find an entry stored as "ab12"; stored ids must
    // therefore already be lower case.
    return std::equal(model.modelIdHex.begin(), model.modelIdHex.end(), modelIdHex.begin(),
                      modelIdHex.end(), [](char a, char b) {
                        return a == std::tolower(static_cast<unsigned char>(b));
                      });
  };
  auto it = std::find_if(kModels.begin(), kModels.end(), same);
  if (it == kModels.end()) return std::nullopt;
  return *it;
}

std::vector<ServedModel> modelsOfMiner(uint32_t index) {
  // Index 7 gives tier 2. Tier 0 yields entries 0 and 6, tier 3 yields entries 4 and 3, tier 4
  // yields entries 5 and 7, while tiers 1 and 2 name the same entry in both arrays and so give one
  // model.
  uint32_t tier = index % 5;
  std::vector<ServedModel> models{kModels[kTierModel[tier]]};
  size_t extra = kTierExtra[tier];
  if (extra != kTierModel[tier]) models.push_back(kModels[extra]);
  return models;
}

}  // namespace tavro::devnet
