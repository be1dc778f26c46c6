/*
 * Encodes a public inference request payload. encodeInferencePayload normalises the model id and
 * checks its length, the token count and the total size. It then writes the head with
 * appendRequestHeader, which sealed requests also use, and appends the prompt bytes.
 */
#include "inference/request_payload.h"

#include <string_view>

#include "inference/hex_text.h"
#include "sdk/error.h"

namespace tavro::inference {
namespace {

template <typename Int>
void appendLittleEndian(sdk::Bytes& out, Int value) {
  // Writes sizeof(Int) bytes, lowest byte first: the u32 0x01020304 becomes 04 03 02 01.
  for (size_t i = 0; i < sizeof(Int); ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

sdk::Bytes modelIdBytes(const std::variant<std::string, sdk::Bytes>& modelId) {
  // Raw bytes are returned as given, and the caller checks their length.
  if (const auto* bytes = std::get_if<sdk::Bytes>(&modelId)) return *bytes;
  const std::string_view hex = stripHexPrefix(std::get<std::string>(modelId));
  // Odd length is caught here so it gets its own message before decodeHexOrThrow sees the text.
  if (hex.size() % 2 != 0) throw Error("hex length must be even");
  return decodeHexOrThrow(hex);
}

}  // namespace

void appendRequestHeader(sdk::Bytes& out, std::span<const uint8_t, 32> modelId, uint32_t maxTokens,
                         sdk::Tavi inferenceReward, sdk::Tavi priorityFee) {
  out.insert(out.end(), modelId.begin(), modelId.end());
  appendLittleEndian(out, maxTokens);
  appendLittleEndian(out, inferenceReward);
  appendLittleEndian(out, priorityFee);
}

sdk::Bytes encodeInferencePayload(const InferencePayloadRequest& request) {
  const sdk::Bytes modelId = modelIdBytes(request.modelId);
  if (modelId.size() != 32) throw Error("model_id must be 32 bytes, got " + std::to_string(modelId.size()));
  // The sign is checked before the unsigned cast, so -1 is refused instead of turning into a huge
  // value.
  if (request.maxTokens < 0 || static_cast<uint64_t>(request.maxTokens) > kMaxTokensLimit) {
    throw Error("max_tokens out of u32 range");
  }
  const size_t length = kRequestHeaderLength + request.prompt.size();
  // Head plus prompt must fit: a 4,044-byte prompt makes exactly 4,096 and passes, while 4,045 is
  // refused.
  if (length > MAX_AI_REQUEST_PAYLOAD_LEN) {
    throw Error("payload " + std::to_string(length) + " B exceeds MAX_AI_REQUEST_PAYLOAD_LEN " +
                std::to_string(MAX_AI_REQUEST_PAYLOAD_LEN));
  }
  sdk::Bytes payload;
  payload.reserve(length);
  appendRequestHeader(payload, std::span<const uint8_t, 32>(modelId.data(), 32),
                      static_cast<uint32_t>(request.maxTokens), request.inferenceReward, request.priorityFee);
  payload.insert(payload.end(), request.prompt.begin(), request.prompt.end());
  return payload;
}

}  // namespace tavro::inference
