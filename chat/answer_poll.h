// What one poll of a pending message's results makes of it: the first
// sealed response that opens is the answer; without one the message fails
// at once when its request lost to a conflicting spend, else once 15
// minutes have passed since it was sent, quoting a miner's reply that did
// not open, if any.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavro::chat {

inline constexpr int64_t kAnswerWaitMs = 900'000;
// What a message says whose request transaction lost to another spend of
// the same coins: in the words of the activity's not-confirmed line.
inline constexpr char kRequestNotConfirmed[] =
    "Not confirmed: the network accepted another spend of the same coins instead. Nothing was paid for this "
    "message and no answer will come; you can send it again.";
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
// request `requestId` sent at `sentAt`, opening responses with `rootKey`;
// `requestLost`: the wallet found the request's transaction lost to a
// conflicting spend.
PollOutcome judgeResults(const nlohmann::json& result, std::span<const uint8_t> rootKey, std::string_view requestId,
                         int64_t sentAt, int64_t now, bool requestLost);

}  // namespace tavro::chat
