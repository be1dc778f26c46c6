// Recovery phrases typed or read from a file: validation never crashes, and
// a phrase it accepts converts to a seed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sdk/error.h"
#include "sdk/mnemonic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string phrase(reinterpret_cast<const char*>(data), size);
  const bool valid = tavro::sdk::Mnemonic::validate(phrase);
  try {
    const tavro::sdk::Mnemonic mnemonic(phrase);
    if (mnemonic.phrase() != phrase) std::abort();
    if (valid && mnemonic.toSeed().size() != 128) std::abort();
  } catch (const tavro::Error&) {
    if (valid) std::abort();
  }
  return 0;
}
