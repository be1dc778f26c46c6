// The AI models an inference request may name, and what serving them costs.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "sdk/types.h"

namespace tavro::inference {

// Smallest fee an inference request may pay (0.3 TVO).
inline constexpr sdk::Tavi MIN_PRIORITY_FEE_TAVI = 30'000'000;

// Token-priced rewards add this much per started block of this many tokens.
inline constexpr sdk::Tavi kRewardStepTavi = 5'000'000;
inline constexpr uint64_t kRewardStepTokens = 64;

struct InferenceModel {
  std::string_view key;
  // SHA-256 of the model's primary weight file, 64 lower-case hex characters.
  std::string_view modelIdHex;
  sdk::Tavi baseRewardTavi;
  sdk::Tavi flatRewardTavi;
  std::string_view label;
};

// Every model requests may name, in display order.
inline constexpr std::array<InferenceModel, 8> INFERENCE_MODELS{{
    {"qwen3.5-9b-abliterated", "bd34568cd89f5f19c6c3a6e1a61b929bc868709409eaad8e672d85f3c1eb5710", 100'000'000,
     50'000'000, "Qwen3.5-9B (uncensored)"},
    {"glm-4-9b-0414", "fa2f13be0850e26c5ce86c7ac79da85e300c1da8b3290f9a18d47105f1f2140a", 150'000'000, 100'000'000,
     "GLM-4-9B (uncensored)"},
    {"gemma-4-12b-abliterated", "399984045600f7d58d1b2cf01e6a4bf466fa15c7ac31bd0dd1a71e003b617cc6", 200'000'000,
     150'000'000, "Gemma-4-12B (uncensored)"},
    {"qwen3.6-27b", "b8bdc01fa407eab943e4fefc807483b39f8142785256049e1f559698a5284746", 250'000'000, 200'000'000,
     "Qwen3.6-27B (uncensored)"},
    {"qwen3.8-27b", "73740b443bdc00afda5fa34eb9999d3fea77dcc3f6de238fab701394cdc96fb3", 250'000'000, 200'000'000,
     "Qwen3.8-27B (uncensored)"},
    {"kimi-linear-48b", "3dc09358ad75c6ef0c9c86ee4f47c4d6acda961fecbd0e4f9cf55e8f0fdffddb", 400'000'000, 250'000'000,
     "Kimi-Linear-48B (uncensored)"},
    {"split9b-bench", "1f22b2133c40b16d0ba15dffb4823f889b76eb834fe6c90dedc6a38d504a46cb", 100'000'000, 100'000'000,
     "Qwen3.5-9B bench (2 shards)"},
    {"deepseek-v4-flash", "918570a84e9e18322110170332f80a9225e078ca7fc7b54fcda3a7f45ab65810", 400'000'000, 400'000'000,
     "DeepSeek-V4-Flash (uncensored, 6 shards)"},
}};

// The model with that key, or nullptr when no model has it.
const InferenceModel* findInferenceModel(std::string_view key);

// The reward a request offers: the model's flat reward when `flat`, else its
// base reward plus one step per started block of 64 tokens. Saturates at the
// largest u64 rather than wrapping.
sdk::Tavi computeInferenceReward(const InferenceModel& model, uint64_t maxTokens, bool flat = false);

// Virtual DAA score from which flat pricing and private inference apply on
// `networkId`: 0 on the local devnet (active from genesis); 2^53 - 1 (never,
// in practice) on networks without a date.
sdk::DaaScore privateInferenceActivationDaa(std::string_view networkId);

}  // namespace tavro::inference
