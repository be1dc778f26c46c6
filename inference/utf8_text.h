// Decoding untrusted bytes as UTF-8 text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tavro::inference {

// `bytes` as valid UTF-8: every maximal ill-formed subsequence becomes one
// U+FFFD, as browsers' UTF-8 decoders do; valid sequences pass unchanged.
std::string utf8WithReplacement(std::span<const uint8_t> bytes);

}  // namespace tavro::inference
