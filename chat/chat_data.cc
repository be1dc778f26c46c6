/*
 * Finds the data files compiled into the program by scanning kEmbeddedChatFiles for an exact name
 * match, and splits a table file into its meaningful lines.
 */
#include "chat/chat_data.h"

#include <stdexcept>

namespace tavro::chat {

std::string_view chatDataFile(std::string_view name) {
  for (size_t i = 0; i < kEmbeddedChatFileCount; ++i) {
    if (kEmbeddedChatFiles[i].name == name) return kEmbeddedChatFiles[i].text;
  }
  throw std::logic_error("chat data file missing: " + std::string(name));
}

std::vector<std::string> chatDataLines(std::string_view name) {
  std::string_view text = chatDataFile(name);
  std::vector<std::string> lines;
  // The last line needs no trailing newline: npos takes the rest and empties text, which ends the
  // loop. The "#" test comes after trimming, so an indented comment line is skipped too.
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace tavro::chat
