/*
 * Builds the plain and sealed prompt of one chat request under two limits. The tier's byte budget
 * decides how much facts, web results and history may take, and the envelope limit decides whether
 * the finished text must be compressed. buildChatPrompt checks the message and fetches the
 * optional materials with budgets carved from the tier budget. It then hands them to
 * composeChatPrompt, which joins the fixed sections with a fitted history and runs the
 * compress-and-shrink loop.
 */
#include "chat/chat_prompt.h"

#include <algorithm>
#include <ctime>

#include "chat/chat_tiers.h"
#include "chat/reply_language.h"
#include "engine/support/engine_error.h"
#include "engine/support/messages.h"
#include "inference/prompt_compression.h"
#include "sdk/error.h"

namespace tavro::chat {
namespace {

constexpr char kInstruction[] =
    "Reply in the language of the user's message below, whatever the language of the material above. Do not "
    "introduce yourself and do not describe the Tavro network unless the user asks about it. ";
constexpr char kNoWebSearch[] =
    "No web search was made for this message: never claim you searched the web, cite online sources or give live "
    "figures you do not have.";
std::string messageTooLong(size_t bytes) {
  return "This message is too long: " + std::to_string(bytes) + " bytes, too large even compressed. Nothing has been sent.";
}

// Sizes are made signed so the budget subtractions can fall below zero instead of wrapping around.
int64_t signedSize(std::string_view text) { return static_cast<int64_t>(text.size()); }

// min(cap, left − message − slack), never below 0.
size_t grant(size_t cap, int64_t left, size_t messageBytes) {
  // With left 4,000 and a 500-byte message, room is 4,000 − 500 − 256 = 3,244, so a 3,500 cap
  // grants 3,244; with left 600, room is −156 and the grant is 0.
  const int64_t room = left - static_cast<int64_t>(messageBytes) - static_cast<int64_t>(kMaterialSlackBytes);
  return room <= 0 ? 0 : std::min<size_t>(cap, static_cast<size_t>(room));
}

sdk::Bytes bytesOf(std::string_view text) { return sdk::Bytes(text.begin(), text.end()); }

}  // namespace

std::string dateLine(std::chrono::system_clock::time_point now) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // tm_wday counts from Sunday and tm_mon from January, matching the two name tables; gmtime_r
  // keeps the line in UTC whatever the local zone.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[160];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d UTC (%04d-%02d-%02d)", kDays[utc.tm_wday], utc.tm_mday,
                kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday);
  return std::string("Current date and time: ") + text +
         ". Mention it only when the question is about the date, the day or the time.\n\n";
}

std::string instructionSection(bool withWebResults) {
  return std::string(kInstruction) + (withWebResults ? "" : kNoWebSearch) + "\n\n";
}

ChatPrompt composeChatPrompt(const ChatPromptRequest& request, std::string factsBlock, WebBlock web) {
  const std::string date = dateLine(request.now);
  const std::string instruction = instructionSection(!web.text.empty());
  const std::string languageLine = replyLanguageLine(request.message);
  const std::string closing = languageLine.empty() ? std::string() : "\n\n" + languageLine;

  // left is what the tier budget leaves for the history and the message once every other section
  // is counted; it may be negative, and fitHistory gets it as it is.
  const int64_t left = static_cast<int64_t>(promptByteBudget(request.tier)) - signedSize(factsBlock) -
                       signedSize(web.text) - signedSize(date) - signedSize(instruction) - signedSize(closing);
  const std::string head = date + factsBlock + web.text + instruction;
  FittedHistory history = fitHistory(request.exchanges, request.message, left, request.continuation);
  std::string text = head + history.prompt + closing;

  ChatPrompt prompt;
  if (text.size() <= request.envelopeLimit) {
    prompt.sealed = bytesOf(text);
  } else {
    // Each pass shrinks the history by at least a tenth, so this ends.
    while (true) {
      sdk::Bytes compressed = inference::compressPrompt(text);
      if (compressed.size() <= request.envelopeLimit) {
        prompt.sealed = std::move(compressed);
        prompt.compressed = true;
        break;
      }
      // With no exchange left, only the fixed sections and the message remain, so nothing more can
      // be dropped.
      if (history.exchangesUsed == 0) throw engine::EngineError(engine::kChatContextTooLarge);
      // Worked example: a limit of 1,000 and a compressed size of 1,600 give ratio 0.625, so a
      // 4,000-byte history gets a 2,500-byte budget; at 1,050 the ratio 0.952 is capped to 0.9,
      // giving 3,600.
      const double ratio =
          std::min(0.9, static_cast<double>(request.envelopeLimit) / static_cast<double>(compressed.size()));
      const auto budget = static_cast<int64_t>(static_cast<double>(history.prompt.size()) * ratio);
      history = fitHistory(request.exchanges, request.message, budget, request.continuation);
      text = head + history.prompt + closing;
    }
  }
  prompt.text = std::move(text);
  prompt.exchangesUsed = history.exchangesUsed;
  prompt.answerTokenCap = answerTokenCap(request.tier, prompt.text.size());
  prompt.factsBlock = std::move(factsBlock);
  prompt.sources = std::move(web.sources);
  return prompt;
}

boost::asio::awaitable<ChatPrompt> buildChatPrompt(ChatPromptRequest request, PromptMaterials& materials) {
  const size_t messageBytes = request.message.size();
  // Compression is tried only when the raw message exceeds the envelope, and the message fails
  // only if its compressed form does too.
  if (messageBytes > request.envelopeLimit &&
      inference::compressPrompt(request.message).size() > request.envelopeLimit) {
    throw engine::EngineError(engine::ErrorKind::InvalidInput, messageTooLong(messageBytes));
  }
  int64_t left = static_cast<int64_t>(promptByteBudget(request.tier));
  std::string facts;
  WebBlock web;
  // A continuation skips both fetches.
  if (!request.continuation) {
    const Exchange* previous = request.exchanges.empty() ? nullptr : &request.exchanges.back();
    if (materials.wantsFacts(request.message, previous)) {
      if (const size_t budget = grant(kFactsBlockMaxBytes, left, messageBytes); budget > 0) {
        facts = co_await materials.factsBlock(request.message, budget);
        // left drops by the facts actually returned, not by the grant, so unused facts room passes
        // on to the web budget.
        left -= signedSize(facts);
      }
    }
    if (materials.wantsWebSearch()) {
      // For instance, left 1,500 and a 300-byte message give room 944 and a grant of 944, which
      // clears the 700 minimum.
      if (const size_t budget = grant(kWebBlockMaxBytes, left, messageBytes); budget >= kWebBlockMinBytes) {
        web = co_await materials.webBlock(budget);
      }
    }
  }
  // composeChatPrompt recounts from the tier budget itself, so left here only served the two
  // grants.
  co_return composeChatPrompt(request, std::move(facts), std::move(web));
}

}  // namespace tavro::chat
