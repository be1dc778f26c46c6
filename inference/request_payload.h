// The payload of a public inference request (all integers little-endian):
//   model id [32] · max tokens u32 · inference reward u64 · priority fee u64 ·
//   prompt (UTF-8, no length prefix, no terminator)
// The 52-byte head is shared with sealed requests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "sdk/types.h"

namespace tavro::inference {

inline constexpr size_t kRequestHeaderLength = 52;
inline constexpr size_t MAX_AI_REQUEST_PAYLOAD_LEN = 4096;
inline constexpr uint64_t kMaxTokensLimit = 0xffff'ffff;

struct InferencePayloadRequest {
  // 64 hex characters (a leading "0x" is allowed) or the 32 id bytes.
  std::variant<std::string, sdk::Bytes> modelId;
  std::string prompt;  // UTF-8 bytes, taken as they are
  int64_t maxTokens = 0;
  sdk::Tavi inferenceReward = 0;
  sdk::Tavi priorityFee = 0;
};

// Appends the 52-byte request head to `out`.
void appendRequestHeader(sdk::Bytes& out, std::span<const uint8_t, 32> modelId, uint32_t maxTokens,
                         sdk::Tavi inferenceReward, sdk::Tavi priorityFee);

// The payload bytes. Throws tavro::Error, checking in this order:
//   "hex length must be even" (odd hex model id; other bad hex: "invalid hex string"),
//   "model_id must be 32 bytes, got {n}",
//   "max_tokens out of u32 range",
//   "payload {length} B exceeds MAX_AI_REQUEST_PAYLOAD_LEN 4096".
sdk::Bytes encodeInferencePayload(const InferencePayloadRequest& request);

}  // namespace tavro::inference
