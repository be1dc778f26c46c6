// Measuring and cutting UTF-8 text the way the chat's rules count it: in
// bytes (what the sealed payload carries), in code points (where a cut may
// fall) or in UTF-16 code units (the "characters" of the screen's limits).
// Every cut keeps whole code points, so the result stays valid UTF-8.
//
// Input is expected to be valid UTF-8; a byte that does not start a valid
// sequence counts as one code point of its own (and one UTF-16 unit), so
// damaged text is measured and cut without reading past its end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavro::chat {

// The code point starting at `text[pos]` and its length in bytes; a byte
// that does not start a valid sequence gives U+FFFD and length 1.
struct CodePoint {
  char32_t value;
  size_t bytes;
};
CodePoint codePointAt(std::string_view text, size_t pos);

void appendUtf8(std::string& out, char32_t codePoint);

// UTF-16 code units of `text` (2 for code points above U+FFFF).
size_t utf16Length(std::string_view text);

// The longest prefix of whole code points of at most `units` UTF-16 units.
std::string_view utf16Prefix(std::string_view text, size_t units);

// The longest prefix, or suffix, of whole code points of at most `bytes` bytes.
std::string_view utf8PrefixWithin(std::string_view text, size_t bytes);
std::string_view utf8SuffixWithin(std::string_view text, size_t bytes);

// White space as a script's trim() knows it: tab, line breaks, vertical
// tab, form feed, U+FEFF and the Unicode space separators.
bool isWhiteSpace(char32_t codePoint);

// `text` without leading and trailing white space.
std::string_view trimText(std::string_view text);
std::string_view trimEnd(std::string_view text);

// Every run of white space replaced by one ASCII space.
std::string collapseWhiteSpace(std::string_view text);

// Runs of non-white-space.
size_t countWords(std::string_view text);

// Unicode lower case, code point by code point (the C.UTF-8 tables).
std::string lowerCase(std::string_view text);

}  // namespace tavro::chat
