// Hexadecimal text <-> bytes. Output is lower case; input may be either case.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sdk/types.h"

namespace tavro::sdk {

// Lower-case hex of `bytes`. Constant time, so it is safe on secrets.
std::string toHex(std::span<const uint8_t> bytes);

// Decodes hex text; throws tavro::Error on odd length or a non-hex character.
// The message never repeats the input (it may be a secret).
Bytes fromHex(std::string_view hex);

// Decodes hex text of exactly out.size() bytes into `out`; throws otherwise.
void fromHexInto(std::string_view hex, std::span<uint8_t> out);

// Decodes hex text of exactly N bytes.
template <size_t N>
std::array<uint8_t, N> fromHexFixed(std::string_view hex) {
  std::array<uint8_t, N> out{};
  fromHexInto(hex, out);
  return out;
}

}  // namespace tavro::sdk
