// The chat's data files (pattern tables, word lists, the knowledge
// document), compiled into the program from chat/data/.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::chat {

struct EmbeddedFile {
  std::string_view name;  // file name under chat/data/
  std::string_view text;
};

extern const EmbeddedFile kEmbeddedChatFiles[];
extern const size_t kEmbeddedChatFileCount;

// The whole text of chat/data/`name`. A missing file is a build defect:
// throws std::logic_error.
std::string_view chatDataFile(std::string_view name);

// The lines of a table file, trimmed, without empty lines and without
// comment lines (those starting with "#").
std::vector<std::string> chatDataLines(std::string_view name);

}  // namespace tavro::chat
