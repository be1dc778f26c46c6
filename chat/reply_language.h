// The reply language of a chat message: a language code found from the
// message's script and common words, and the prompt line that asks the
// model to answer in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro::chat {

// One of fr en es de it pt nl pl tr id vi ru uk zh ja ko ar fa ur he th hi
// el, or nothing when the message gives no clear sign. Looks at the first
// 2,000 UTF-16 units: scripts first (kana, Hangul, ideographs, Arabic with
// its Urdu and Persian letters, Hebrew, Thai, Devanagari, Greek, Cyrillic
// with its Ukrainian letters), then Vietnamese letters, then the word lists
// of chat/data/language_words.txt, where a tie gives nothing.
std::optional<std::string> detectLanguage(std::string_view text);

// The line asking for the language of `text`, or "" when none is detected.
std::string replyLanguageLine(std::string_view text);

}  // namespace tavro::chat
