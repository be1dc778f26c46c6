#include "sdk/hex.h"

#include <sodium/utils.h>

#include "sdk/error.h"

namespace tavro::sdk {

std::string toHex(std::span<const uint8_t> bytes) {
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
  out.pop_back();  // the terminating NUL sodium writes
  return out;
}

namespace {

// Decodes into `out` (which has room for hex.size() / 2 bytes) and returns
// the number of bytes written; throws on any defect.
size_t decode(std::string_view hex, uint8_t* out, size_t capacity) {
  if (hex.size() % 2 != 0) throw Error("Invalid hex: odd number of digits.");
  if (hex.empty()) return 0;  // libsodium's arguments must not be null
  size_t written = 0;
  const char* end = nullptr;
  if (sodium_hex2bin(out, capacity, hex.data(), hex.size(), nullptr, &written, &end) != 0 ||
      end != hex.data() + hex.size()) {
    throw Error("Invalid hex: unexpected character.");
  }
  return written;
}

}  // namespace

Bytes fromHex(std::string_view hex) {
  Bytes out(hex.size() / 2);
  out.resize(decode(hex, out.data(), out.size()));
  return out;
}

void fromHexInto(std::string_view hex, std::span<uint8_t> out) {
  if (hex.size() != out.size() * 2) {
    throw Error("Invalid hex: expected " + std::to_string(out.size()) + " bytes.");
  }
  decode(hex, out.data(), out.size());
}

}  // namespace tavro::sdk
