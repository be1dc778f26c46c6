// Response payloads come from any miner on chain: parsing must never crash,
// and what it accepts must be a 32-byte request id and a 46-character CID v0.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "inference/response_payload.h"
#include "sdk/hex.h"

namespace {

void check(const std::optional<tavro::inference::InferenceResult>& result, std::span<const uint8_t> payload) {
  if (!result) return;
  if (payload.size() < 78 || result->requestHashHex != tavro::sdk::toHex(payload.first(32))) std::abort();
  if (result->cidV0.size() != 46 || !result->cidV0.starts_with("Qm")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  check(tavro::inference::parseInferenceResult(tavro::sdk::toHex(bytes)), bytes);
  // The same input as text: hex decoding itself sees hostile characters.
  const auto fromText = tavro::inference::parseInferenceResult(std::string(reinterpret_cast<const char*>(data), size));
  if (fromText && fromText->requestHashHex.size() != 64) std::abort();
  return 0;
}
