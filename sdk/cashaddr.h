// The base32 text encoding with a 40-bit BCH checksum that addresses use:
// "prefix:payload", where payload is the data in 5-bit groups from the
// alphabet qpzry9x8gf2tvdw0s3jn54khce6mua7l followed by 8 checksum groups.
// The checksum covers the lower 5 bits of each prefix character, a 0 for the
// separator, the data groups and the checksum groups.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sdk/types.h"

namespace tavro::sdk {

// Longest text the decoder looks at; anything longer is rejected unread.
inline constexpr size_t kMaxCashAddrLength = 1024;

// The BCH checksum polynomial over 5-bit values; 0 means "checksum valid"
// when run over a full address (prefix values, 0, every payload group).
uint64_t cashAddrPolyMod(std::span<const uint8_t> values);

// Encodes `data` (whole bytes, zero-padded to 5-bit groups) under `prefix`
// (lower-case letters and digits). Output is lower case.
std::string cashAddrEncode(std::string_view prefix, std::span<const uint8_t> data);

struct CashAddrText {
  std::string prefix;  // lower case
  Bytes data;          // the decoded bytes
};

// Decodes text in one case (all lower or all upper); throws tavro::Error with
// a message beginning "Invalid address" on mixed case, unknown characters, a
// missing prefix, a wrong checksum or non-zero padding.
CashAddrText cashAddrDecode(std::string_view text);

// True when the text is in one case, uses only the alphabet and its checksum
// holds; the groups need not form whole bytes.
bool cashAddrChecksumValid(std::string_view text);

}  // namespace tavro::sdk
