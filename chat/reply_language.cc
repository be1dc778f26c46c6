/*
 * Detects a message's language by counting script letters and then common words, and maps the code
 * to a prompt line. Both data tables go through codedLines and are parsed once into function-local
 * statics on first use. detectLanguage tests the scripts in a fixed order, so the first script
 * that reaches its threshold wins, even when a later script has more letters.
 */
#include "chat/reply_language.h"

#include <array>
#include <map>
#include <unordered_set>
#include <vector>

#include "chat/chat_data.h"
#include "chat/pattern.h"
#include "chat/text_units.h"

namespace tavro::chat {
namespace {

constexpr size_t kLookUnits = 2'000;
// Kept as UTF-32 views so that each letter is compared as one whole code point.
constexpr std::u32string_view kVietnameseLetters =
    U"ạảấầẩẫậắằẳẵặẹẻẽếềểễệỉịọỏốồổỗộớờởỡợụủứừửữựỳỵỷỹđ";
constexpr std::u32string_view kUrduLetters = U"\u06D2\u0679\u0688\u0691\u06BA\u06BE";
constexpr std::u32string_view kPersianLetters = U"\u067E\u0686\u0698\u06AF\u06A9\u06CC";
constexpr std::u32string_view kUkrainianLetters = U"іїєґІЇЄҐ";

struct Language {
  std::string code;
  std::unordered_set<std::string> words;
};

// "code: rest" lines of a data table.
std::vector<std::pair<std::string, std::string>> codedLines(std::string_view file) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& line : chatDataLines(file)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Splits at the first colon only, so the rest may contain further colons. Lines without a
    // colon are skipped.
    out.emplace_back(line.substr(0, colon), std::string(trimText(std::string_view(line).substr(colon + 1))));
  }
  return out;
}

const std::vector<Language>& wordLists() {
  static const std::vector<Language> lists = [] {
    std::vector<Language> out;
    for (auto& [code, words] : codedLines("language_words.txt")) {
      Language language{code, {}};
      size_t pos = 0;
      // Splits on single spaces; the end > pos test drops the empty pieces that runs of spaces
      // leave, and a repeated word is stored once in the set.
      while (pos < words.size()) {
        size_t end = words.find(' ', pos);
        if (end == std::string::npos) end = words.size();
        if (end > pos) language.words.insert(words.substr(pos, end - pos));
        pos = end + 1;
      }
      out.push_back(std::move(language));
    }
    return out;
  }();
  return lists;
}

const Pattern& wordPattern() {
  // Case-sensitive because it only runs on text that is already lower-cased. Apostrophes join
  // letters into one word, so "l'eau" is a single match.
  static const Pattern pattern("[\\p{L}']+", Pattern::kCaseSensitive);
  return pattern;
}

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

std::optional<std::string> byWords(std::string_view lowered) {
  const auto matches = wordPattern().findAll(lowered);
  if (matches.empty()) return std::nullopt;
  const auto& lists = wordLists();
  std::vector<size_t> counts(lists.size(), 0);
  for (const PatternMatch& m : matches) {
    const std::string word(lowered.substr(m.start, m.end - m.start));
    // A text word adds one to every list that contains it, and each repeat in the text adds again.
    for (size_t i = 0; i < lists.size(); ++i) counts[i] += lists[i].words.count(word);
  }
  size_t best = 0;
  for (size_t i = 1; i < counts.size(); ++i) {
    if (counts[i] > counts[best]) best = i;
  }
  // No listed word at all, or two lists sharing the top count, gives no language: counts of 2 for
  // both fr and en give nothing.
  if (counts[best] == 0) return std::nullopt;
  for (size_t i = 0; i < counts.size(); ++i) {
    if (i != best && counts[i] == counts[best]) return std::nullopt;
  }
  return lists[best].code;
}

}  // namespace

std::optional<std::string> detectLanguage(std::string_view text) {
  const std::string_view head = utf16Prefix(text, kLookUnits);
  size_t kana = 0, hangul = 0, ideographs = 0, arabic = 0, hebrew = 0, thai = 0, devanagari = 0, greek = 0,
         cyrillic = 0, vietnamese = 0;
  bool urdu = false, persian = false, ukrainian = false;
  for (size_t pos = 0; pos < head.size();) {
    const CodePoint cp = codePointAt(head, pos);
    const char32_t c = cp.value;
    pos += cp.bytes;
    // Ranges are tested in order, and each code point adds to at most one script count.
    if (c >= 0x3040 && c <= 0x30ff) ++kana;
    else if (c >= 0xac00 && c <= 0xd7af) ++hangul;
    else if (c >= 0x4e00 && c <= 0x9fff) ++ideographs;
    else if (c >= 0x0600 && c <= 0x06ff) ++arabic, urdu |= contains(kUrduLetters, c), persian |= contains(kPersianLetters, c);
    else if (c >= 0x0590 && c <= 0x05ff) ++hebrew;
    else if (c >= 0x0e00 && c <= 0x0e7f) ++thai;
    else if (c >= 0x0900 && c <= 0x097f) ++devanagari;
    else if (c >= 0x0370 && c <= 0x03ff) ++greek;
    else if (c >= 0x0400 && c <= 0x04ff) ++cyrillic, ukrainian |= contains(kUkrainianLetters, c);
  }
  // Scripts tested before ideographs need two letters, and the alphabets after them need three, so
  // a single stray letter never decides. Kana comes before ideographs, so text mixing them gives
  // "ja" even when ideographs outnumber kana.
  if (kana >= 2) return "ja";
  if (hangul >= 2) return "ko";
  if (ideographs >= 2) return "zh";
  // Urdu wins over Persian when letters from both sets occur.
  if (arabic >= 3) return urdu ? "ur" : persian ? "fa" : "ar";
  if (hebrew >= 3) return "he";
  if (thai >= 3) return "th";
  if (devanagari >= 3) return "hi";
  if (greek >= 3) return "el";
  if (cyrillic >= 3) return ukrainian ? "uk" : "ru";

  const std::string lowered = lowerCase(head);
  // Text with no letter at all ends here with no language.
  if (!wordPattern().matches(lowered)) return std::nullopt;
  for (size_t pos = 0; pos < lowered.size();) {
    const CodePoint cp = codePointAt(lowered, pos);
    pos += cp.bytes;
    if (contains(kVietnameseLetters, cp.value)) ++vietnamese;
  }
  // Two Vietnamese letters are enough, and they are tested before the word lists.
  if (vietnamese >= 2) return "vi";
  return byWords(lowered);
}

std::string replyLanguageLine(std::string_view text) {
  static const std::map<std::string, std::string> lines = [] {
    std::map<std::string, std::string> out;
    for (auto& [code, line] : codedLines("reply_lines.txt")) out.emplace(code, line);
    return out;
  }();
  const auto code = detectLanguage(text);
  if (!code) return {};
  auto it = lines.find(*code);
  // A detected code with no line in reply_lines.txt also gives an empty line.
  return it == lines.end() ? std::string() : it->second;
}

}  // namespace tavro::chat
