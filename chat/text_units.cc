/*
 * Decodes UTF-8 one code point at a time and builds the measuring, cutting, trimming and
 * lower-casing helpers on that decoder. codePointAt is the step every loop advances by, so a
 * damaged byte advances by one and counts as one U+FFFD. Because of that, every prefix or suffix
 * cut lands on the start of a code point. White space always means the isWhiteSpace set, and
 * lowerCase re-encodes its output through appendUtf8.
 */
#include "chat/text_units.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace tavro::chat {

CodePoint codePointAt(std::string_view text, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // Leads 0xc0, 0xc1 and 0xf5 upward are refused outright. The minimum check below catches other
  // overlong forms: E0 80 80 decodes to 0, fails the 0x800 minimum and becomes U+FFFD.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, value = lead & 0x1f, minimum = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, value = lead & 0x0f, minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return {0xfffd, 1};
  }
  // A sequence cut off by the end of the text yields a one-byte replacement, so the caller moves
  // on by one instead of reading past the end.
  if (pos + length > text.size()) return {0xfffd, 1};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xc0) != 0x80) return {0xfffd, 1};
    value = (value << 6) | (byte(pos + i) & 0x3f);
  }
  if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return {0xfffd, 1};
  return {value, length};
}

// Expects at most U+10FFFF and picks 1 to 4 bytes by size; for example, U+00E9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  for (size_t pos = 0; pos < text.size();) {
    CodePoint cp = codePointAt(text, pos);
    units += cp.value > 0xffff ? 2 : 1;
    pos += cp.bytes;
  }
  return units;
}

std::string_view utf16Prefix(std::string_view text, size_t units) {
  size_t pos = 0;
  while (pos < text.size()) {
    CodePoint cp = codePointAt(text, pos);
    size_t need = cp.value > 0xffff ? 2 : 1;
    // A code point above U+FFFF needs two units, so with one unit left the cut stops before it
    // instead of splitting the pair.
    if (need > units) break;
    units -= need;
    pos += cp.bytes;
  }
  return text.substr(0, pos);
}

std::string_view utf8PrefixWithin(std::string_view text, size_t bytes) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = pos + codePointAt(text, pos).bytes;
    if (next > bytes) break;
    pos = next;
  }
  return text.substr(0, pos);
}

std::string_view utf8SuffixWithin(std::string_view text, size_t bytes) {
  // The cut only moves forward, so the result is never longer than `bytes`. For example, "aé" (61
  // C3 A9) with 1 byte starts at A9, walks to the end and returns empty.
  if (bytes >= text.size()) return text;
  // Move the cut forward past continuation bytes to the next code point.
  size_t pos = text.size() - bytes;
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xc0) == 0x80) ++pos;
  return text.substr(pos);
}

bool isWhiteSpace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0a: case 0x0b: case 0x0c: case 0x0d: case 0x20: case 0xa0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202f: case 0x205f: case 0x3000: case 0xfeff:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200a;
  }
}

namespace {

// Byte offset just past the last non-white code point (0 when none).
size_t endOfContent(std::string_view text) {
  // end is set past each non-white code point, so one forward pass drops trailing white space of
  // any length.
  size_t end = 0;
  for (size_t pos = 0; pos < text.size();) {
    CodePoint cp = codePointAt(text, pos);
    pos += cp.bytes;
    if (!isWhiteSpace(cp.value)) end = pos;
  }
  return end;
}

}  // namespace

std::string_view trimEnd(std::string_view text) { return text.substr(0, endOfContent(text)); }

std::string_view trimText(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    CodePoint cp = codePointAt(text, start);
    if (!isWhiteSpace(cp.value)) break;
    start += cp.bytes;
  }
  return trimEnd(text.substr(start));
}

std::string collapseWhiteSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inSpace = false;
  for (size_t pos = 0; pos < text.size();) {
    CodePoint cp = codePointAt(text, pos);
    if (isWhiteSpace(cp.value)) {
      // Only the first code point of a white run writes a space, so leading and trailing runs also
      // become one space instead of vanishing.
      if (!inSpace) out.push_back(' ');
      inSpace = true;
    } else {
      out.append(text.substr(pos, cp.bytes));
      inSpace = false;
    }
    pos += cp.bytes;
  }
  return out;
}

size_t countWords(std::string_view text) {
  size_t words = 0;
  bool inWord = false;
  for (size_t pos = 0; pos < text.size();) {
    CodePoint cp = codePointAt(text, pos);
    bool white = isWhiteSpace(cp.value);
    if (!white && !inWord) ++words;
    inWord = !white;
    pos += cp.bytes;
  }
  return words;
}

std::string lowerCase(std::string_view text) {
  // glibc's built-in C.UTF-8 locale carries the full Unicode case tables.
  static const locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    CodePoint cp = codePointAt(text, pos);
    char32_t lower = cp.value;
    if (lower < 0x80) {
      if (lower >= 'A' && lower <= 'Z') lower += 'a' - 'A';
    } else if (utf8Locale != static_cast<locale_t>(0)) {
      lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp.value), utf8Locale));
    }
    // A replacement standing for one damaged byte is copied through raw, while a real three-byte
    // U+FFFD in the text is re-encoded like any other code point.
    if (cp.value == 0xfffd && cp.bytes == 1) {
      out.append(text.substr(pos, 1));  // keep damaged bytes as they were
    } else {
      appendUtf8(out, lower);
    }
    pos += cp.bytes;
  }
  return out;
}

}  // namespace tavro::chat
