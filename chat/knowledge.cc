/*
 * Splits the shipped Markdown whitepaper into titled sections and picks those that best match a
 * query within a byte budget. parseKnowledgeSections cuts the text at headings, and
 * knowledgeSections caches that result in a function-local static. findExcerpts lower-cases the
 * query and extracts its keywords, leaving out stop words. It scores each section by keyword
 * occurrences in its title and body, then takes the best-scoring sections in order while they fit.
 * The patterns and the stop-word set are built once, on first use.
 */
#include "chat/knowledge.h"

#include <algorithm>
#include <unordered_set>

#include "chat/chat_data.h"
#include "chat/pattern.h"
#include "chat/text_units.h"

namespace tavro::chat {
namespace {

constexpr size_t kMinExcerptRoom = 300;
// kTitleCountCap also caps the body count before kBodyPointsCap applies, so a keyword adds at most
// 4 × 8 = 32 points from a title and 5 from a body.
constexpr size_t kTitleCountCap = 8;
constexpr size_t kBodyPointsCap = 5;
constexpr size_t kTitleWeight = 4;

const Pattern& headingPattern() {
  // The captured group needs a non-space character after the hashes, so a line of bare hashes is
  // not a heading.
  static const Pattern pattern("^#{2,4}\\s+(\\S.*)$", Pattern::kCaseSensitive);
  return pattern;
}

const Pattern& keywordPattern() {
  // A keyword starts with a letter and is at least three characters long; digits and hyphens may
  // follow the first letter.
  static const Pattern pattern("\\p{L}[\\p{L}0-9-]{2,}", Pattern::kCaseSensitive);
  return pattern;
}

const std::unordered_set<std::string>& stopWords() {
  // Each data line may hold several space-separated words; the end > pos check keeps runs of
  // spaces from inserting empty words.
  static const std::unordered_set<std::string> words = [] {
    std::unordered_set<std::string> out;
    for (const std::string& line : chatDataLines("excerpt_stop_words.txt")) {
      size_t pos = 0;
      while (pos < line.size()) {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos) end = line.size();
        if (end > pos) out.insert(line.substr(pos, end - pos));
        pos = end + 1;
      }
    }
    return out;
  }();
  return words;
}

// Non-overlapping occurrences of `word` in `text`, counted up to `cap`.
size_t occurrences(std::string_view text, std::string_view word, size_t cap) {
  size_t count = 0;
  // The search resumes after the whole match, so "aa" in "aaaa" counts 2, not 3.
  for (size_t at = text.find(word); at != std::string_view::npos && count < cap; at = text.find(word, at + word.size())) {
    ++count;
  }
  return count;
}

}  // namespace

std::vector<KnowledgeSection> parseKnowledgeSections(std::string_view markdown) {
  std::vector<KnowledgeSection> sections;
  std::vector<std::string_view> lines;
  bool inSection = false;
  // Joins the buffered lines of the current section and trims them; a section with nothing left is
  // removed from the result.
  auto flush = [&] {
    if (!inSection) return;
    std::string body;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) body += '\n';
      body.append(lines[i]);
    }
    sections.back().body = std::string(trimText(body));
    if (sections.back().body.empty()) sections.pop_back();
    lines.clear();
  };
  while (!markdown.empty()) {
    const size_t end = markdown.find('\n');
    std::string_view line = markdown.substr(0, end);
    markdown = end == std::string_view::npos ? std::string_view() : markdown.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The cheap starts_with checks run before the regex; lines of five or more hashes, and
    // single-hash lines, fall through as body text of the current section.
    if (line.starts_with("##") && !line.starts_with("#####") && headingPattern().matches(line)) {
      flush();
      // Skips past the leading hashes, so the title is the rest of the line, trimmed.
      const size_t hashes = line.find_first_not_of('#');
      sections.push_back({std::string(trimText(line.substr(hashes))), {}});
      inSection = true;
    } else if (inSection) {
      lines.push_back(line);
    }
  }
  flush();
  return sections;
}

const std::vector<KnowledgeSection>& knowledgeSections() {
  static const std::vector<KnowledgeSection> sections = parseKnowledgeSections(chatDataFile("whitepaper.md"));
  return sections;
}

std::vector<KnowledgeSection> findExcerpts(std::string_view query, int64_t budgetBytes, size_t maxSections,
                                           size_t largestSection, const std::vector<KnowledgeSection>& sections) {
  const std::string lowered = lowerCase(query);
  std::vector<std::string> keywords;
  for (const PatternMatch& m : keywordPattern().findAll(lowered)) {
    std::string word = lowered.substr(m.start, m.end - m.start);
    // Repeated query words are skipped so that they do not score twice.
    if (stopWords().contains(word) || std::find(keywords.begin(), keywords.end(), word) != keywords.end()) continue;
    keywords.push_back(std::move(word));
  }
  // A query of only stop words or short words yields no excerpts.
  if (keywords.empty()) return {};

  struct Scored {
    size_t score;
    size_t index;
  };
  std::vector<Scored> scored;
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::string title = lowerCase(sections[i].title);
    const std::string body = lowerCase(sections[i].body);
    size_t score = 0;
    for (const std::string& word : keywords) {
      score += kTitleWeight * occurrences(title, word, kTitleCountCap) +
               std::min(occurrences(body, word, kTitleCountCap), kBodyPointsCap);
    }
    if (score > 0) scored.push_back({score, i});
  }
  // The stable sort keeps whitepaper order among sections with equal scores.
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });

  std::vector<KnowledgeSection> out;
  int64_t left = budgetBytes;
  for (const Scored& s : scored) {
    if (out.size() >= maxSections) break;
    const KnowledgeSection& section = sections[s.index];
    const int64_t headerBytes = static_cast<int64_t>(4 + section.title.size() + 1);  // "### " title "\n"
    // Room for this body: the smaller of the per-section cap and the remaining budget, minus the
    // header line and 2 bytes for the newlines around the section.
    const int64_t room = std::min<int64_t>(static_cast<int64_t>(largestSection), left) - headerBytes - 2;
    // Stops at the first section left with less than 300 bytes of room rather than trying
    // lower-scored ones.
    if (room < static_cast<int64_t>(kMinExcerptRoom)) break;
    // The cut keeps at most room - 6 bytes, so the 6-byte marker still fits; for example, a room
    // of 1000 gives at most 994 body bytes plus the marker.
    std::string body = static_cast<int64_t>(section.body.size()) <= room
                           ? section.body
                           : std::string(utf8PrefixWithin(section.body, static_cast<size_t>(room - 6))) + " […]";
    // The budget is charged the bytes actually used, so a short whole section leaves more for the
    // next one.
    left -= headerBytes + static_cast<int64_t>(body.size()) + 2;
    out.push_back({section.title, std::move(body)});
  }
  return out;
}

}  // namespace tavro::chat
