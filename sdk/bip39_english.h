// The BIP-39 English word list, compiled into the library.
#pragma once

#include <array>
#include <string_view>

namespace tavro::sdk {

// Index i (0..2047) is the word for the 11-bit value i; sorted, so a word's
// index can be found by binary search.
extern const std::array<std::string_view, 2048> kBip39English;

}  // namespace tavro::sdk
