/*
 * Derives per-tier figures from the tier tables and the model table: a tier's model, a display
 * label, the cost of one message, and prompt and answer sizes.
 */
#include "chat/chat_tiers.h"

#include <algorithm>
#include <stdexcept>

namespace tavro::chat {

const inference::InferenceModel& chatTierModel(size_t tier) {
  // at() throws std::out_of_range for a tier of 5 or more.
  const inference::InferenceModel* model = inference::findInferenceModel(CHAT_TIER_MODELS.at(tier));
  if (!model) throw std::logic_error("chat tier model missing from the model table");
  return *model;
}

std::string modelDisplayName(std::string_view modelKey) {
  const inference::InferenceModel* model = inference::findInferenceModel(modelKey);
  if (!model) return std::string(modelKey);
  std::string_view label = model->label;
  constexpr std::string_view kUncensored = " (uncensored)";
  if (label.ends_with(kUncensored)) label.remove_suffix(kUncensored.size());
  return std::string(label);
}

sdk::Tavi chatMessageCost(size_t tier) {
  return chatTierModel(tier).flatRewardTavi + inference::MIN_PRIORITY_FEE_TAVI;
}

size_t promptByteBudget(size_t tier) {
  return static_cast<size_t>((CHAT_CONTEXT_TOKENS.at(tier) - CHAT_MAX_ANSWER_TOKENS - CHAT_RESERVE_TOKENS) *
                             CHAT_BYTES_PER_TOKEN);
}

uint64_t answerTokenCap(size_t tier, size_t promptBytes) {
  const int64_t promptTokens = static_cast<int64_t>((promptBytes + CHAT_BYTES_PER_TOKEN - 1) / CHAT_BYTES_PER_TOKEN);
  // Signed, so room can fall below zero: 90,000 bytes are 30,000 tokens, room 2,640, cap 2,048;
  // 96,000 bytes give room 640, cap 640; 100,000 bytes give 33,334 tokens, room −694, cap 256.
  const int64_t room = static_cast<int64_t>(CHAT_CONTEXT_TOKENS.at(tier)) - promptTokens - 128;
  return static_cast<uint64_t>(std::max<int64_t>(CHAT_MIN_ANSWER_TOKENS,
                                                 std::min<int64_t>(CHAT_MAX_ANSWER_TOKENS, room)));
}

}  // namespace tavro::chat
