// Whether a typed text is an address of the network in use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro::engine {

// The trimmed text is a well-formed address and, when `expectedPrefix` is
// given, the text before its first ":" is exactly that prefix. Never throws.
bool isAddressFor(std::string_view text, const std::optional<std::string>& expectedPrefix);

// The text before the first ":" of an address; none when that is empty.
std::optional<std::string> prefixOfAddress(std::string_view address);

}  // namespace tavro::engine
