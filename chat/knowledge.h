// The network's whitepaper (chat/data/whitepaper.md), shipped with the
// program for one purpose: the excerpts of the network-facts block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavro::chat {

struct KnowledgeSection {
  std::string title;
  std::string body;
};

// The sections of a Markdown text: each heading of two to four "#" starts
// one; its body is the text up to the next such heading, trimmed. Text
// before the first heading and sections with an empty body are left out.
std::vector<KnowledgeSection> parseKnowledgeSections(std::string_view markdown);

// The whitepaper's sections, parsed once.
const std::vector<KnowledgeSection>& knowledgeSections();

inline constexpr size_t kExcerptMaxSections = 3;
inline constexpr size_t kExcerptLargestSection = 2'600;

// The sections most relevant to `query` within `budgetBytes`, best first:
// scored by its keywords (letter-led words of 3 or more, stop words left
// out) in titles (4 points each, up to 8) and bodies (up to 5). A section
// that does not fit whole is cut at a code point and ends in " […]";
// below 300 bytes of room the search stops.
std::vector<KnowledgeSection> findExcerpts(std::string_view query, int64_t budgetBytes,
                                           size_t maxSections = kExcerptMaxSections,
                                           size_t largestSection = kExcerptLargestSection,
                                           const std::vector<KnowledgeSection>& sections = knowledgeSections());

}  // namespace tavro::chat
