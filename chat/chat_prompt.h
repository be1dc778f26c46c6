// Assembling the prompt of one chat request inside the sealing step, when
// the envelope's size limit is known. Sections, in order: the date line,
// the network-facts block, the web-results block, the instruction, the
// conversation (history_fit.h) and the reply-language line. When the text is
// larger than the envelope allows it is compressed, and the history shrinks
// until the compressed form fits.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chat/conversation.h"
#include "chat/history_fit.h"
#include "sdk/types.h"

namespace tavro::chat {

inline constexpr size_t kFactsBlockMaxBytes = 3'500;
inline constexpr size_t kWebBlockMaxBytes = 2'600;
inline constexpr size_t kWebBlockMinBytes = 700;
// Kept free beside the message when granting the facts and web budgets.
inline constexpr size_t kMaterialSlackBytes = 256;

// The web-results block of a prompt and the sources it numbers.
struct WebBlock {
  std::string text;  // empty when no search was made, it failed or nothing fitted
  std::vector<ChatSource> sources;
};

// Where the optional sections come from: network facts and web results.
// The session implements it with the explorer and the search relay; tests
// with fakes. Neither fetch may fail: a failure yields what could be had
// (the provider reports a failed search to the user itself).
class PromptMaterials {
 public:
  virtual ~PromptMaterials() = default;
  // Whether `message` (with the conversation's last exchange, if any) needs
  // the network-facts block.
  virtual bool wantsFacts(std::string_view message, const Exchange* previous) = 0;
  virtual boost::asio::awaitable<std::string> factsBlock(std::string message, size_t budgetBytes) = 0;
  // Whether this message gets a web search (mode, search command, phrases).
  virtual bool wantsWebSearch() = 0;
  virtual boost::asio::awaitable<WebBlock> webBlock(size_t budgetBytes) = 0;
};

struct ChatPromptRequest {
  std::string message;
  std::vector<Exchange> exchanges;  // of the selected conversation, in order
  size_t tier = 0;
  bool continuation = false;
  size_t envelopeLimit = 0;  // largest prompt plaintext the envelope carries
  std::chrono::system_clock::time_point now;
};

struct ChatPrompt {
  std::string text;         // the plain prompt
  bool compressed = false;  // whether `sealed` is the compressed form
  sdk::Bytes sealed;        // what goes into the envelope: text bytes or compressed form
  size_t exchangesUsed = 0;
  uint64_t answerTokenCap = 0;  // from the plain text's length, even when compressed
  std::string factsBlock;
  std::vector<ChatSource> sources;
};

// "Current date and time: Tue, 14 Jan 2026 13:45 UTC (2026-01-14). …" and a
// blank line.
std::string dateLine(std::chrono::system_clock::time_point now);

// The instruction section; its ending depends on whether web results are in.
std::string instructionSection(bool withWebResults);

// Steps after the materials are fetched: the fixed sections, the history
// within what is left of the budget, and the compress-and-shrink loop.
// Throws tavro::Error with the "too large even compressed" texts.
ChatPrompt composeChatPrompt(const ChatPromptRequest& request, std::string factsBlock, WebBlock web);

// The whole assembly: refuses a message that cannot fit even compressed,
// asks `materials` for facts (budget min(3,500, left − message − 256)) and
// web results (min(2,600, …), only when at least 700) unless this is a
// continuation, then composes. Throws tavro::Error:
// "This message is too long: {bytes} bytes, too large even compressed.
// Nothing has been sent." or "This message and its context are too large
// even compressed. Nothing has been sent."
boost::asio::awaitable<ChatPrompt> buildChatPrompt(ChatPromptRequest request, PromptMaterials& materials);

}  // namespace tavro::chat
