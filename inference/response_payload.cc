/*
 * Reads a miner's response payload. It decodes the hex, accepts only the known lengths and checks
 * the multihash prefix. It then returns the request id and the base58 CID of the answer.
 */
#include "inference/response_payload.h"

#include "inference/hex_text.h"
#include "sdk/base58.h"
#include "sdk/hex.h"

namespace tavro::inference {
namespace {

constexpr size_t kCountOffset = 174;
constexpr size_t kPerCountLength = 97;
constexpr size_t kMultihashOffset = 40;
constexpr size_t kMultihashLength = 34;

bool acceptedLength(std::span<const uint8_t> payload) {
  const size_t length = payload.size();
  // The three fixed forms; 78 is the shortest, made of 32 + 8 + 34 + 4 bytes.
  if (length == 78 || length == 142 || length == 174) return true;
  if (length <= kCountOffset) return false;
  const size_t count = payload[kCountOffset];
  // Longer forms hold a count at byte 174: a count of 1 needs 175 + 97 = 272 bytes, and a count of
  // 0 is refused.
  return count > 0 && length == kCountOffset + 1 + kPerCountLength * count;
}

}  // namespace

std::optional<InferenceResult> parseInferenceResult(std::string_view payloadHex) {
  const std::optional<sdk::Bytes> payload = tryDecodeHex(stripHexPrefix(payloadHex));
  if (!payload || !acceptedLength(*payload)) return std::nullopt;
  const std::span<const uint8_t> multihash(payload->data() + kMultihashOffset, kMultihashLength);
  // 0x12 names SHA2-256 and 0x20 a 32-byte digest; any other multihash is rejected.
  if (multihash[0] != 0x12 || multihash[1] != 0x20) return std::nullopt;
  // The request id is the first 32 payload bytes as hex, and the CID is the base58 of all 34
  // multihash bytes.
  return InferenceResult{sdk::toHex(std::span<const uint8_t>(payload->data(), 32)), base58Encode(multihash)};
}

std::string base58Encode(std::span<const uint8_t> bytes) { return sdk::base58Encode(bytes); }

std::string ipfsUrl(std::string_view cid, std::string_view gateway) {
  std::string url(gateway);
  url += "/ipfs/";
  url += cid;
  return url;
}

}  // namespace tavro::inference
