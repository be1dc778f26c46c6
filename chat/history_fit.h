// How much of the earlier conversation goes into a prompt: whole exchanges
// from the newest back while they fit, then at most one cut exchange.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chat/conversation.h"

namespace tavro::chat {

// One answered question of the conversation.
struct Exchange {
  std::string question;
  std::string answer;
};

// Appended to an answer cut at its end (6 bytes); a continuation's newest
// answer is cut at its start behind "[…] " instead.
inline constexpr std::string_view kHistoryMarker = " […]";
inline constexpr std::string_view kHistoryMarkerFront = "[…] ";
// An exchange is cut rather than dropped only if this much of its answer fits.
inline constexpr int64_t kShortestCutAnswer = 160;

inline constexpr std::string_view kHistoryHeader = "Conversation so far:\n\n";
inline constexpr std::string_view kHistoryFooter = "Continue the conversation. The user's new message:\n";

// The exchanges of a conversation: its answered messages with a non-empty
// answer, in order.
std::vector<Exchange> exchangesOf(const ChatConversation& conversation);

struct FittedHistory {
  std::string prompt;  // the conversation section of the prompt
  size_t exchangesUsed = 0;
};

// The conversation section within `budgetBytes`: the message alone when no
// exchange fits, else the header, "User: …\nAssistant: …\n\n" per exchange
// taken, the footer and the message. An exchange that does not fit whole is
// cut when at least 160 bytes of its answer fit (at its end, or, for the
// newest exchange of a `continuation`, at its start), and nothing older is
// taken. Cuts keep whole code points.
FittedHistory fitHistory(std::span<const Exchange> exchanges, std::string_view message, int64_t budgetBytes,
                         bool continuation);

}  // namespace tavro::chat
