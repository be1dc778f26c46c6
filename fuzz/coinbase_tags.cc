// Coinbase payloads are written by any miner: whatever they hold, an escrow
// key read from them is 64 lower-case hex characters, every capability is a
// 64-character model id, and a capable key is the payload's escrow key.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "inference/coinbase_tags.h"
#include "inference/hex_text.h"
#include "sdk/hex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavro::inference;
  const std::string payloadHex = tavro::sdk::toHex(std::span<const uint8_t>(data, size));
  const auto key = coinbaseEscrowKey(payloadHex);
  if (key && !isLowerHex64(*key)) std::abort();
  const auto capabilities = coinbaseCapabilities(payloadHex);
  for (const std::string& id : capabilities) {
    if (!isLowerHex64(id)) std::abort();
    if (escrowKeyIfCapable(payloadHex, id) != key) std::abort();
  }
  if (capabilities.empty() && escrowKeyIfCapable(payloadHex, std::string(64, 'a'))) std::abort();
  coinbaseTagValue(std::string(reinterpret_cast<const char*>(data), size), "/escrow:");
  return 0;
}
