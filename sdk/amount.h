// Amount texts: decimal TVO and plain decimal integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sdk/types.h"

namespace tavro::sdk {

inline constexpr Tavi kTaviPerTvo = 100'000'000;
inline constexpr int kTvoDecimals = 8;

// A decimal TVO amount ("1", "0.5", "184467440737.09551615") in tavi.
// Digits with at most one "." (".5" and "5." included) and at most 8
// decimals; no sign, exponent, spaces or grouping. Nothing when the text is not such an amount or the
// value does not fit in 64 bits.
std::optional<Tavi> corvaToTavi(std::string_view text);

// A non-negative decimal integer made of digits only that fits in 64 bits.
std::optional<uint64_t> parseDecimalU64(std::string_view text);

}  // namespace tavro::sdk
