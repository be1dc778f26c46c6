// Compressed prompts: the marker 0x00 "TZ" 0x01 followed by the raw DEFLATE
// (RFC 1951, no zlib or gzip wrapper) of the prompt's UTF-8 bytes. A sealed
// prompt is either plain UTF-8 or this form; plain text never begins with a
// zero byte, so the marker tells them apart.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "sdk/types.h"

namespace tavro::inference {

inline constexpr std::array<uint8_t, 4> kCompressedPromptMarker{0x00, 0x54, 0x5a, 0x01};

// Largest prompt a compressed form may expand to; a larger one is refused so
// that a small hostile payload cannot make a reader allocate without bound.
inline constexpr size_t kMaxExpandedPromptBytes = 4 * 1024 * 1024;

// The marker followed by the raw DEFLATE (best compression) of `text`.
sdk::Bytes compressPrompt(std::string_view text);

// The prompt text of a sealed prompt plaintext: the plaintext itself, or the
// expansion of a compressed form. Throws tavro::Error on a damaged stream or
// one expanding beyond kMaxExpandedPromptBytes.
sdk::Bytes expandPrompt(std::span<const uint8_t> plaintext);

}  // namespace tavro::inference
