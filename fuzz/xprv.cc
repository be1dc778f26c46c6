// Extended key text: parsing either fails with tavro::Error or gives a key
// that serialises back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sdk/bip32.h"
#include "sdk/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    if (tavro::sdk::XPrv::fromString(text).toString() != text) std::abort();
  } catch (const tavro::Error&) {
  }
  try {
    const tavro::sdk::XPub key = tavro::sdk::XPub::fromString(text);
    if (key.toString() != text) std::abort();
    key.derivePath("0/1");
  } catch (const tavro::Error&) {
  }
  return 0;
}
