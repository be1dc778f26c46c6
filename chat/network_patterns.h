// Network addresses and 64-digit hashes inside chat messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chat/pattern.h"

namespace tavro::chat {

// "tavro:" or "tavrotest:" and at least 61 letters or digits, on word
// boundaries, case ignored.
const Pattern& networkAddressPattern();

// Exactly 64 hexadecimal digits on word boundaries, case ignored.
const Pattern& hashPattern();

// The distinct matches of `pattern` in `text`, lower-cased, in order of
// appearance, at most `limit`.
std::vector<std::string> distinctMatches(const Pattern& pattern, std::string_view text, size_t limit);

}  // namespace tavro::chat
