/*
 * Decides one poll's outcome from an inferenceResult JSON value. It walks sealed_responses in
 * order and returns, as the answer, the first response whose body decodes from hex and opens under
 * the root key. A response that decodes but does not open leaves its text as the latest quote.
 * When nothing opens, a lost request fails at once, a message still within kAnswerWaitMs of sentAt
 * keeps waiting, and after that the message fails, quoting the last unopened reply if any response
 * came.
 */
#include "chat/answer_poll.h"

#include <optional>

#include "chat/text_units.h"
#include "inference/hex_text.h"
#include "inference/sealed_envelope.h"
#include "inference/utf8_text.h"

namespace tavro::chat {

PollOutcome judgeResults(const nlohmann::json& result, std::span<const uint8_t> rootKey, std::string_view requestId,
                         int64_t sentAt, int64_t now, bool requestLost) {
  // Set for every array element, malformed ones included, so a failure can report that a miner
  // replied while quoting only "?".
  bool anyResponse = false;
  std::optional<std::string> lastReply;
  const nlohmann::json* responses = nullptr;
  // Anything other than an object with an array under sealed_responses, including the null of a
  // failed read, is treated as no response.
  if (result.is_object()) {
    auto it = result.find("sealed_responses");
    if (it != result.end() && it->is_array()) responses = &*it;
  }
  if (responses) {
    for (const nlohmann::json& response : *responses) {
      anyResponse = true;
      if (!response.is_object()) continue;
      auto responder = response.find("responder_pubkey");
      auto body = response.find("body");
      if (responder == response.end() || body == response.end() || !responder->is_string() || !body->is_string()) {
        continue;
      }
      const std::optional<sdk::Bytes> bytes = inference::tryDecodeHex(body->get_ref<const std::string&>());
      if (!bytes) continue;  // not hex: does not open and leaves no reply
      // openSealedResponse signals a failure to open by throwing. The catch keeps the bytes as
      // text, with invalid UTF-8 replaced and cut to kQuotedReplyChars UTF-16 units, and a later
      // failure overwrites an earlier quote.
      try {
        std::string answer =
            inference::openSealedResponse(rootKey, requestId, responder->get_ref<const std::string&>(), *bytes);
        return {PollOutcome::Kind::Answered, std::move(answer), responder->get<std::string>(), {}};
      } catch (const std::exception&) {
        const std::string text = inference::utf8WithReplacement(*bytes);
        lastReply = std::string(utf16Prefix(text, kQuotedReplyChars));
      }
    }
  }
  if (requestLost) return {PollOutcome::Kind::Failed, {}, {}, kRequestNotConfirmed};
  // At exactly 900,000 ms since sending, the message still waits; at 900,001 ms it fails. The
  // default PollOutcome is Waiting.
  if (now - sentAt <= kAnswerWaitMs) return {};
  if (anyResponse) {
    return {PollOutcome::Kind::Failed, {}, {}, "No answer could be opened. A miner replied: " + lastReply.value_or("?")};
  }
  return {PollOutcome::Kind::Failed, {}, {}, "No miner answered in time."};
}

}  // namespace tavro::chat
