// Stored phrase texts read back from the store: decryption either fails with
// tavro::Error or returns text. Inputs whose recorded Argon2id cost is above
// a few KiB only reach the parser's limits, so the fuzzer stays fast.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sdk/cipher.h"
#include "sdk/error.h"
#include "sdk/hex.h"

namespace {

// The memory cost recorded in a well-formed text, or 0.
uint32_t recordedMemoryKiB(const std::string& text) {
  if (text.size() < 5 + 48 || text.compare(0, 5, "tvx1:") != 0) return 0;
  try {
    const tavro::sdk::Bytes header = tavro::sdk::fromHex(text.substr(5, 48));
    return header[20] | header[21] << 8 | header[22] << 16 | static_cast<uint32_t>(header[23]) << 24;
  } catch (const tavro::Error&) {
    return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (recordedMemoryKiB(text) > 64) return 0;
  try {
    tavro::sdk::decryptXChaCha20Poly1305(text, "fuzz password");
  } catch (const tavro::Error&) {
  }
  return 0;
}
