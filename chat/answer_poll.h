// What one poll of a pending message's results makes of it: the first
// sealed response that opens is the answer; without one the message fails
// once 15 minutes have passed since it was sent, quoting a miner's reply
// that did not open, if any.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavro::chat {

inline constexpr int64_t kAnswerWaitMs = 900'000;
// How much of a reply that does not open is quoted.
inline constexpr size_t kQuotedReplyChars = 300;

struct PollOutcome {
  enum class Kind { Waiting, Answered, Failed };
  Kind kind = Kind::Waiting;
  std::string answer;     // Answered: the opened text (valid UTF-8)
  std::string responder;  // Answered: the miner's escrow key
  std::string error;      // Failed: the message's error
};

// Judges an inferenceResult answer (anything: a failed read is null) for the
// request `requestId` sent at `sentAt`, opening responses with `rootKey`.
PollOutcome judgeResults(const nlohmann::json& result, std::span<const uint8_t> rootKey, std::string_view requestId,
                         int64_t sentAt, int64_t now);

}  // namespace tavro::chat
