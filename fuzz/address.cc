// Address text from outside (send screen, node results): parsing must either
// succeed with a text that parses back to itself or throw tavro::Error.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sdk/address.h"
#include "sdk/cashaddr.h"
#include "sdk/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool checksumValid = tavro::sdk::cashAddrChecksumValid(text);
  try {
    const tavro::sdk::Address address(text);
    if (!checksumValid || tavro::sdk::Address(address.toString()) != address) std::abort();
    if (!tavro::sdk::Address::validate(text)) std::abort();
  } catch (const tavro::Error&) {
    if (tavro::sdk::Address::validate(text)) std::abort();
  }
  return 0;
}
