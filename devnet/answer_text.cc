#include "devnet/answer_text.h"

#include <array>
#include <sstream>

namespace tavro::devnet {
namespace {

constexpr std::array<std::string_view, 4> kOpenings{
    "Here is a short answer.",
    "Good question; a brief overview follows.",
    "In short, it depends on a few points.",
    "Let me walk through it step by step.",
};

// The prompt's first line, cut at a character boundary and with characters
// that would break the Markdown quote or the table replaced.
std::string quotedPrompt(std::string_view prompt) {
  constexpr size_t kMaxBytes = 120;
  std::string line;
  for (char c : prompt) {
    if (c == '\n' || c == '\r') break;
    line.push_back(c == '|' || c == '`' ? '\'' : c);
  }
  if (line.size() > kMaxBytes) {
    size_t cut = kMaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line.resize(cut);
    line += "…";
  }
  return line;
}

// Cuts the text after `limit` white-space-separated words.
std::string limitWords(const std::string& text, uint32_t limit) {
  uint32_t words = 0;
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool space = text[i] == ' ' || text[i] == '\n' || text[i] == '\t';
    if (!space && !inWord && ++words > limit) return text.substr(0, i);
    inWord = !space;
  }
  return text;
}

}  // namespace

std::string generateAnswer(const AnswerRequest& request) {
  std::string quote = quotedPrompt(request.prompt);
  std::ostringstream out;
  out << kOpenings[request.variant % kOpenings.size()] << "\n\n";
  out << "> " << (quote.empty() ? "(empty prompt)" : quote) << "\n\n";
  out << "Answered by **" << request.modelLabel << "** on the local devnet.\n\n";
  out << "Key points:\n\n";
  out << "1. The question was " << request.prompt.size() << " bytes long.\n";
  out << "2. Answers on this network are generated, not inferred.\n";
  out << "3. Variant " << request.variant % 1000 << " of the generator was used.\n\n";
  out << "```text\nmodel: " << request.modelLabel << "\nprompt_bytes: " << request.prompt.size()
      << "\n```\n\n";
  out << "| Field | Value |\n|---|---|\n";
  out << "| Model | " << request.modelLabel << " |\n";
  out << "| Prompt | " << (quote.empty() ? "-" : quote) << " |\n";
  std::string text = out.str();
  return request.maxTokens == 0 ? text : limitWords(text, request.maxTokens);
}

uint32_t countAnswerTokens(std::string_view answer) {
  uint32_t words = 0;
  bool inWord = false;
  for (char c : answer) {
    bool space = c == ' ' || c == '\n' || c == '\t';
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  return words;
}

}  // namespace tavro::devnet
