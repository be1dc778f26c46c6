// Base58 text with the Bitcoin alphabet, plain and with the 4-byte
// double-SHA-256 checksum (Base58Check).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sdk/types.h"

namespace tavro::sdk {

// Longest text the decoders accept; decoding is quadratic in the length.
inline constexpr size_t kMaxBase58Length = 1024;

std::string base58Encode(std::span<const uint8_t> data);

// Throws tavro::Error on a character outside the alphabet or an over-long text.
Bytes base58Decode(std::string_view text);

std::string base58CheckEncode(std::span<const uint8_t> data);

// Decodes and verifies the checksum; returns the data without it. Throws
// tavro::Error ("... checksum ...") when the checksum does not match.
Bytes base58CheckDecode(std::string_view text);

}  // namespace tavro::sdk
