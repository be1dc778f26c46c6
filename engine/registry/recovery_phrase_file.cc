/*
 * Writes the recovery-phrase text file and reads words back from such a text.
 * recoveryPhraseFileText puts a "#" header, ending in an isoUtcMillis time stamp, above
 * phraseLines and joins everything with CR LF. parseRecoveryPhraseFile splits the text on LF,
 * drops a trailing CR and any "#" lines, then prefers numbered lines read by matchNumberedLine and
 * ordered by numberLess. Failing that, it takes every letter run. The character helpers test ASCII
 * only, so any non-ASCII byte is neither blank, digit nor letter.
 */
#include "engine/registry/recovery_phrase_file.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

namespace tavro::engine {
namespace {

// With fewer matching numbered lines than this, the parser ignores numbering and reads letter runs
// instead.
constexpr size_t kNumberedLinesNeeded = 12;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Example: a point 1 ms before the epoch gives millis -1; division truncates to seconds 0 and
// fraction -1, and the correction makes them -1 and 999, so the text is 1969-12-31T23:59:59.999Z.
std::string isoUtcMillis(std::chrono::system_clock::time_point at) {
  using namespace std::chrono;
  auto millis = duration_cast<milliseconds>(at.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  long fraction = static_cast<long>(millis % 1000);
  if (fraction < 0) fraction += 1000, seconds -= 1;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char withMillis[48];
  std::snprintf(withMillis, sizeof withMillis, "%s.%03ldZ", text, fraction);
  return withMillis;
}

struct NumberedWord {
  std::string number;  // decimal digits, leading zeros removed
  std::string word;
};

// "<blanks><digits>(.|))<blanks><letters><blanks>" — the whole line.
std::optional<NumberedWord> matchNumberedLine(std::string_view line) {
  size_t at = 0;
  while (at < line.size() && isBlank(line[at])) ++at;
  size_t digitsStart = at;
  while (at < line.size() && isDigit(line[at])) ++at;
  // Rejects a line with no digits, one ending right after its digits, or digits not followed by
  // '.' or ')'.
  if (at == digitsStart || at == line.size() || (line[at] != '.' && line[at] != ')')) return std::nullopt;
  std::string_view digits = line.substr(digitsStart, at - digitsStart);
  ++at;
  while (at < line.size() && isBlank(line[at])) ++at;
  size_t wordStart = at;
  while (at < line.size() && isAsciiLetter(line[at])) ++at;
  if (at == wordStart) return std::nullopt;
  std::string_view word = line.substr(wordStart, at - wordStart);
  while (at < line.size() && isBlank(line[at])) ++at;
  // Anything left after the trailing blanks, such as a second word or a non-ASCII letter, makes
  // the whole line fail.
  if (at != line.size()) return std::nullopt;

  size_t firstSignificant = digits.find_first_not_of('0');
  NumberedWord match;
  // Example: "007" keeps "7"; an all-zero number like "00" becomes "", which numberLess puts
  // before every other number.
  match.number = firstSignificant == std::string_view::npos ? "" : std::string(digits.substr(firstSignificant));
  match.word.reserve(word.size());
  for (char c : word) match.word += lowerAscii(c);
  return match;
}

// Numbers of any length, compared by value.
bool numberLess(const NumberedWord& a, const NumberedWord& b) {
  // With leading zeros gone a shorter number is smaller, so "9" comes before "10"; equal lengths
  // compare digit by digit.
  if (a.number.size() != b.number.size()) return a.number.size() < b.number.size();
  return a.number < b.number;
}

}  // namespace

std::vector<std::string> phraseLines(const std::vector<std::string>& words) {
  std::vector<std::string> lines;
  lines.reserve(words.size() + 2);
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  lines.push_back(std::move(joined));
  lines.emplace_back();
  for (size_t i = 0; i < words.size(); ++i) {
    std::string position = std::to_string(i + 1);
    // Pads positions 1 to 9 to two characters, as in " 9. word"; from 10 on the number stands as
    // is.
    if (position.size() < 2) position.insert(0, 2 - position.size(), ' ');
    lines.push_back(position + ". " + words[i]);
  }
  return lines;
}

std::string recoveryPhraseFileText(const std::vector<std::string>& words,
                                   std::chrono::system_clock::time_point writtenAt) {
  std::vector<std::string> lines = {
      "# TAVRO WALLET RECOVERY PHRASE",
      "# " + std::to_string(words.size()) + " words, in order. Anyone who reads this file can spend your funds.",
      "# Keep it offline, and delete it from any machine you do not control.",
      "# Generated " + isoUtcMillis(writtenAt),
      "",
  };
  for (std::string& line : phraseLines(words)) lines.push_back(std::move(line));
  lines.emplace_back();

  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Separators go only between lines; the final empty line makes the text end in CR LF.
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

std::vector<std::string> parseRecoveryPhraseFile(std::string_view text) {
  std::vector<std::string_view> kept;
  // The <= bound also reads text after the last LF and an empty final line; end + 1 past the size
  // ends the loop.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t firstVisible = 0;
    while (firstVisible < line.size() && isBlank(line[firstVisible])) ++firstVisible;
    if (firstVisible == line.size() || line[firstVisible] != '#') kept.push_back(line);
    start = end + 1;
  }

  std::vector<NumberedWord> numbered;
  for (std::string_view line : kept) {
    if (std::optional<NumberedWord> match = matchNumberedLine(line)) numbered.push_back(std::move(*match));
  }
  std::vector<std::string> words;
  if (numbered.size() >= kNumberedLinesNeeded) {
    // Duplicates survive and equal numbers keep file order; the numbers are dropped afterwards, so
    // gaps are never checked.
    std::stable_sort(numbered.begin(), numbered.end(), numberLess);
    for (NumberedWord& match : numbered) words.push_back(std::move(match.word));
    return words;
  }

  // Lines are joined by spaces, which separate words like any other
  // character outside a to z.
  std::string current;
  for (std::string_view line : kept) {
    for (char c : line) {
      char lower = lowerAscii(c);
      // Digits, punctuation and non-ASCII bytes end a word, so "1. alpha" yields only "alpha".
      if (lower >= 'a' && lower <= 'z') {
        current += lower;
      } else if (!current.empty()) {
        words.push_back(std::move(current));
        current.clear();
      }
    }
    // A line's end also ends a word, so letters never join across lines.
    if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  return words;
}

}  // namespace tavro::engine
