/*
 * Builds the web search query for a message. cleanQueryText strips the search command, a lead-in
 * and an opinion tail. buildSearchQuery puts the previous question in front when the message does
 * not stand alone as a query. The pattern texts come from data files and are compiled together,
 * once, into a function-local static.
 */
#include "chat/search_query.h"

#include "chat/chat_data.h"
#include "chat/pattern.h"
#include "chat/text_units.h"
#include "chat/web_search_decision.h"

namespace tavro::chat {
namespace {

constexpr size_t kLeftoverMinWords = 3;
constexpr size_t kStandaloneMinWords = 4;

struct QueryPatterns {
  // Anchored at the start; the trailing whitespace is required, so a lead-in is removed only when
  // more text follows it.
  Pattern leadIn{"^" + alternationOf(chatDataLines("query_lead_ins.txt")) + "\\s+"};
  // The tail must not follow a letter, is anchored at the end, and takes the spaces, commas and
  // question marks around it along with it.
  Pattern opinionTail{"[\\s,?]*(?<!\\p{L})" + alternationOf(chatDataLines("query_opinion_tails.txt")) +
                      "[\\s,?]*$"};
  // The filler group is optional, so the pattern always matches and at least removes leading
  // spaces and punctuation. The lookahead stops a filler from matching the start of a longer word.
  Pattern leadingFiller{"^[\\s\\p{P}]*(?:" + alternationOf(chatDataLines("query_fillers.txt")) +
                        "(?=[\\s\\p{P}]|$)[\\s\\p{P}]*)?"};
  Pattern trailingPunctuation{"[\\s\\p{P}]+$"};
};

const QueryPatterns& patterns() {
  static const QueryPatterns compiled;
  return compiled;
}

// Removes only the first match, unlike Pattern::replaceAll.
std::string removeFirst(const Pattern& pattern, std::string_view text) {
  auto m = pattern.find(text);
  if (!m) return std::string(text);
  return std::string(text.substr(0, m->start)) + std::string(text.substr(m->end));
}

std::string withoutOpinionTail(std::string_view text) {
  return std::string(trimText(removeFirst(patterns().opinionTail, text)));
}

// What a message says once its explicit search request is cut out.
std::string withoutExplicitRequest(std::string_view message) {
  std::string rest = cleanQueryText(explicitRequestPattern().replaceAll(message, " "));
  rest = removeFirst(patterns().leadingFiller, rest);
  rest = removeFirst(patterns().trailingPunctuation, rest);
  // With fewer than three words left the result is empty. buildSearchQuery then uses the previous
  // question, or else the cleaned message.
  return countWords(rest) >= kLeftoverMinWords ? rest : std::string();
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  return lowerCase(text).find(lowerCase(part)) != std::string::npos;
}

}  // namespace

std::string cleanQueryText(std::string_view text) {
  std::string out = collapseWhiteSpace(trimText(stripSearchCommand(text)));
  out = removeFirst(patterns().leadIn, out);
  out = removeFirst(patterns().opinionTail, out);
  return std::string(trimText(out));
}

std::string buildSearchQuery(std::string_view message, const std::optional<std::string>& previousQuestion) {
  std::string query = cleanQueryText(message);
  // When there is a previous question, the explicit request is cut out entirely, leaving only the
  // message's own words to join to it.
  if (previousQuestion && isExplicitSearchRequest(message)) query = withoutExplicitRequest(message);
  // At least four words that would call for a search by themselves count as a standalone query,
  // and no previous question is added.
  const bool standsAlone = countWords(query) >= kStandaloneMinWords && needsWebSearch(query);
  if (previousQuestion && !standsAlone) {
    const std::string previous =
        std::string(utf16Prefix(withoutOpinionTail(cleanQueryText(*previousQuestion)), kPreviousQuestionUnits));
    // The previous question is skipped when the query already contains its first kOverlapUnits
    // units, so the same words are not sent twice.
    if (!previous.empty() && !containsIgnoringCase(query, utf16Prefix(previous, kOverlapUnits))) {
      query = std::string(trimText(previous + " " + query));
    }
  }
  // An empty query, such as a bare request with no usable previous question, falls back on the
  // cleaned message.
  if (query.empty()) query = cleanQueryText(message);
  return std::string(utf16Prefix(query, kQueryMaxUnits));
}

}  // namespace tavro::chat
