// The chat's five model tiers and the sizes that follow from them. Rewards
// come from the model table (inference/models.h) at run time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "inference/models.h"

namespace tavro::chat {

inline constexpr size_t kChatTierCount = 5;

// The model key of each tier; the tier is the index.
inline constexpr std::array<std::string_view, kChatTierCount> CHAT_TIER_MODELS{
    "qwen3.5-9b-abliterated", "glm-4-9b-0414", "gemma-4-12b-abliterated", "qwen3.8-27b", "kimi-linear-48b"};

// Context window assumed for each tier's model, in tokens.
inline constexpr std::array<uint64_t, kChatTierCount> CHAT_CONTEXT_TOKENS{32'768, 32'768, 32'768, 32'768, 32'768};

inline constexpr uint64_t CHAT_MAX_ANSWER_TOKENS = 2'048;
inline constexpr uint64_t CHAT_RESERVE_TOKENS = 512;
inline constexpr uint64_t CHAT_BYTES_PER_TOKEN = 3;
inline constexpr uint64_t CHAT_MIN_ANSWER_TOKENS = 256;

// The tier the chat starts on.
inline constexpr size_t kDefaultChatTier = 3;

// The model of `tier` (< kChatTierCount) in the model table.
const inference::InferenceModel& chatTierModel(size_t tier);

// The model's label without a trailing " (uncensored)"; an unknown key
// shows as itself.
std::string modelDisplayName(std::string_view modelKey);

// What one message of `tier` costs: the model's flat reward plus
// MIN_PRIORITY_FEE_TAVI.
sdk::Tavi chatMessageCost(size_t tier);

// Prompt bytes a tier's context holds beside the answer and the reserve:
// (context − 2,048 − 512) × 3, 90,624 for every tier.
size_t promptByteBudget(size_t tier);

// The answer-token cap of a request whose prompt is `promptBytes` long:
// max(256, min(2,048, context − ⌈bytes ÷ 3⌉ − 128)).
uint64_t answerTokenCap(size_t tier, size_t promptBytes);

}  // namespace tavro::chat
