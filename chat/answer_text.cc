#include "chat/answer_text.h"

#include <algorithm>
#include <array>
#include <set>

#include "chat/chat_data.h"
#include "chat/pattern.h"
#include "chat/text_units.h"

namespace tavro::chat {
namespace {

const Pattern& splitTicker() {
  static const Pattern pattern(R"((?<![\p{L}\p{N}])T-(T-)?V-O(?![\p{L}\p{N}]))", Pattern::kCaseSensitive);
  return pattern;
}

// An optional "T", then "T", then "V" and one or two capitals, or an
// optional capital and "O", or a capital, "V" and an optional capital.
const Pattern& nearMiss() {
  static const Pattern pattern(R"((?<![\p{L}\p{N}])T?T(?:V[A-Z]{1,2}|[A-Z]?O|[A-Z]V[A-Z]?)(?![\p{L}\p{N}]))",
                               Pattern::kCaseSensitive);
  return pattern;
}

const std::set<std::string, std::less<>>& exemptions() {
  static const std::set<std::string, std::less<>> words = [] {
    std::vector<std::string> lines = chatDataLines("answer_ticker_exemptions.txt");
    return std::set<std::string, std::less<>>(lines.begin(), lines.end());
  }();
  return words;
}

std::string joinSplitTicker(std::string_view text) {
  std::string out;
  size_t from = 0;
  for (const PatternMatch& match : splitTicker().findAll(text)) {
    out.append(text.substr(from, match.start - from));
    out.append(match.end - match.start > 5 ? "TTVO" : "TVO");
    from = match.end;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

std::string correctTicker(std::string_view answer) {
  const std::string joined = joinSplitTicker(answer);
  const std::string_view text = joined;
  std::string out;
  size_t from = 0;
  for (const PatternMatch& match : nearMiss().findAll(text)) {
    const std::string_view token = text.substr(match.start, match.end - match.start);
    if (token == "TVO" || token == "TTVO" || exemptions().contains(token)) continue;
    out.append(text.substr(from, match.start - from));
    // The token's own "T" before the ticker's marks the test network's form.
    const bool testForm = token.size() >= 2 && token[1] == 'T';
    out.append(testForm ? "TTVO" : "TVO");
    from = match.end;
  }
  out.append(text.substr(from));
  return out;
}

bool looksCut(std::string_view answer, uint64_t maxTokens) {
  const std::string_view trimmed = trimText(answer);
  if (trimmed.empty()) return false;
  if (countWords(trimmed) * 2 < maxTokens) return false;
  static constexpr std::array<std::string_view, 16> kClosings{
      ".", "!", "?", "…", "。", ":", ";", "»", "\"", "'", "”", "’", ")", "]", "`", "*"};
  if (trimmed.ends_with("|")) return false;
  return std::none_of(kClosings.begin(), kClosings.end(),
                      [&](std::string_view closing) { return trimmed.ends_with(closing); });
}

std::string capAnswer(std::string answer) {
  if (answer.size() <= kMaxAnswerBytes) return answer;
  constexpr size_t kNoteBytes = sizeof(kAnswerCutNote) - 1;
  // Within the last 4 KB of room a line end makes a clean cut (a table row,
  // a list item); else any character boundary does.
  constexpr size_t kLineSearch = 4'096;
  size_t cut = kMaxAnswerBytes - kNoteBytes;
  while (cut > 0 && (static_cast<unsigned char>(answer[cut]) & 0xc0) == 0x80) --cut;
  const size_t lineEnd = answer.rfind('\n', cut);
  if (lineEnd != std::string::npos && cut - lineEnd < kLineSearch) cut = lineEnd;
  answer.resize(cut);
  answer.append(kAnswerCutNote, kNoteBytes);
  return answer;
}

std::string durationText(int64_t ms) {
  const int64_t seconds = std::max<int64_t>(0, (ms + 500) / 1000);
  if (seconds < 60) return std::to_string(seconds) + " s";
  const int64_t rest = seconds % 60;
  return std::to_string(seconds / 60) + " min " + (rest < 10 ? "0" : "") + std::to_string(rest) + " s";
}

}  // namespace tavro::chat
