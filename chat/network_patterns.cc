/*
 * Compiles each pattern once, on first use, in a function-local static. distinctMatches
 * lower-cases what it finds, so one address written in two cases counts once against the lookup
 * limit.
 */
#include "chat/network_patterns.h"

#include <algorithm>

#include "inference/hex_text.h"

namespace tavro::chat {

const Pattern& networkAddressPattern() {
  static const Pattern pattern("\\b(?:tavro|tavrotest):[A-Za-z0-9]{61,}\\b");
  return pattern;
}

const Pattern& hashPattern() {
  static const Pattern pattern("\\b[0-9a-f]{64}\\b");
  return pattern;
}

std::vector<std::string> distinctMatches(const Pattern& pattern, std::string_view text, size_t limit) {
  std::vector<std::string> out;
  for (const PatternMatch& m : pattern.findAll(text)) {
    // The limit counts kept values, so skipped duplicates never use it up; a limit of 0 gives an
    // empty list.
    if (out.size() >= limit) break;
    std::string found = inference::asciiLower(text.substr(m.start, m.end - m.start));
    if (std::find(out.begin(), out.end(), found) == out.end()) out.push_back(std::move(found));
  }
  return out;
}

}  // namespace tavro::chat
