// Sealed bodies arrive from the web service and sealed requests from the
// chain: opening either must fail with tavro::Error or succeed, never crash,
// and a compressed prompt must never expand past its limit.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "inference/prompt_compression.h"
#include "inference/sealed_envelope.h"
#include "inference/utf8_text.h"
#include "sdk/error.h"
#include "sdk/keys.h"

namespace {

const std::string kRequestId(64, 'e');
const std::string kResponder = "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";

bool isValidUtf8(const std::string& text) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return tavro::inference::utf8WithReplacement(bytes) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavro::inference;
  static const tavro::sdk::PrivateKey escrowKey(std::string(63, '0') + "1");
  static const RootKey root = deriveRequestRootKey(std::string(63, '0') + "2", std::span<const uint8_t>());
  const std::span<const uint8_t> bytes(data, size);
  try {
    if (!isValidUtf8(openSealedResponse(root.span(), kRequestId, kResponder, bytes))) std::abort();
  } catch (const tavro::Error&) {
  }
  try {
    if (openSealedRequest(bytes, escrowKey).prompt.size() > kMaxExpandedPromptBytes) std::abort();
  } catch (const tavro::Error&) {
  }
  try {
    if (expandPrompt(bytes).size() > kMaxExpandedPromptBytes) std::abort();
  } catch (const tavro::Error&) {
  }
  return 0;
}
