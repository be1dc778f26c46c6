// The simulated miners' answers: a small deterministic text generator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::devnet {

struct AnswerRequest {
  std::string_view prompt;      // the request's prompt as sent (UTF-8)
  std::string_view modelLabel;  // display name of the requested model
  uint32_t maxTokens = 0;       // the request's answer cap; 0 means no cap
  uint64_t variant = 0;         // picks among phrasings (e.g. from the request id)
};

// A Markdown answer that quotes the start of the prompt, names the model and
// holds a list, a code block and a table. The same request always gives the
// same text; it never holds more words than maxTokens when that is set.
std::string generateAnswer(const AnswerRequest& request);

// Words of an answer, as the response's token count reports them.
uint32_t countAnswerTokens(std::string_view answer);

}  // namespace tavro::devnet
