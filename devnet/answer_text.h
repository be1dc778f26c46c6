// The simulated miners' answers: a small deterministic text generator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::devnet {

// What a miner reads from a prompt the wallet's chat assembled: the user's
// own message (the whole prompt when it has no chat sections) and the
// language its closing reply-language line asks for ("" when none or when
// the generator does not speak it).
struct PromptReading {
  std::string_view message;
  std::string_view language;  // "en", "de", "fr", "es", "ru", "zh" or ""
};
PromptReading readPrompt(std::string_view prompt);

struct AnswerRequest {
  std::string_view prompt;      // the user's message (UTF-8)
  std::string_view modelLabel;  // display name of the requested model
  uint32_t maxTokens = 0;       // the request's answer cap; 0 means no cap
  uint64_t variant = 0;         // picks among phrasings (e.g. from the request id)
  std::string_view language;    // a PromptReading language; "" answers in English
};

// A Markdown answer in the requested language that quotes the start of the
// prompt, names the model and holds a list, a code block and a table. The
// same request always gives the same text; it never holds more words than
// maxTokens when that is set.
std::string generateAnswer(const AnswerRequest& request);

// Words of an answer, as the response's token count reports them.
uint32_t countAnswerTokens(std::string_view answer);

}  // namespace tavro::devnet
