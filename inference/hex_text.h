// Hex decoding for protocol fields whose failures carry fixed messages of
// their own (sdk::fromHex has its own wording).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/types.h"

namespace tavro::inference {

// The bytes of hex text in either case, or nothing on an odd length or a
// character that is not a hex digit.
std::optional<sdk::Bytes> tryDecodeHex(std::string_view hex);

// The bytes of hex text; throws tavro::Error("invalid hex string") otherwise.
sdk::Bytes decodeHexOrThrow(std::string_view hex);

// `hex` without one leading "0x".
std::string_view stripHexPrefix(std::string_view hex);

// ASCII lower case of `text`.
std::string asciiLower(std::string_view text);

// True when `text` is exactly 64 characters of 0-9 and a-f.
bool isLowerHex64(std::string_view text);

}  // namespace tavro::inference
