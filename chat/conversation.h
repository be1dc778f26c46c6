// The chat's conversations as they are kept: one paid, sealed request per
// message, grouped in conversations. These members are the stored format
// (see chat_store.h), so their names and order are fixed.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::chat {

// Message states; "answered" and "failed" are final.
inline constexpr char kStatusPending[] = "pending";
inline constexpr char kStatusAnswered[] = "answered";
inline constexpr char kStatusFailed[] = "failed";

// One web result placed in a prompt.
struct ChatSource {
  std::string title;
  std::string url;
  bool operator==(const ChatSource&) const = default;
};

struct ChatMessage {
  std::string id;         // the request's transaction id; the answer is fetched under it
  std::string question;   // as sent (trimmed, search command removed)
  std::string model;      // model key of the chat tier
  uint64_t maxTokens = 0;
  uint64_t costTavi = 0;  // reward + priority fee
  int64_t sentAt = 0;     // ms since the epoch
  std::string seedHex;    // 36-byte request seed: re-derives the root key that opens the answer
  uint64_t recipients = 0;
  uint64_t contextUsed = 0;
  std::string status = kStatusPending;
  std::optional<uint64_t> factsBytes;
  std::optional<std::vector<ChatSource>> sources;
  std::optional<std::string> answer;
  std::optional<std::string> responder;
  std::optional<int64_t> answeredAt;
  std::optional<std::string> error;
  bool operator==(const ChatMessage&) const = default;
};

struct ChatConversation {
  std::string id;  // 16 lower-case hex characters
  std::string title;
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
  std::vector<ChatMessage> messages;
  bool operator==(const ChatConversation&) const = default;
};

using ChatList = std::vector<ChatConversation>;

// The title of a conversation whose first question is `question`: the
// question itself, or its first 42 UTF-16 units with trailing white space
// removed and "…" added when it is longer.
std::string conversationTitle(std::string_view question);

// The stored JSON of a list, members in their fixed order; optional members
// only when present.
nlohmann::ordered_json chatListToJson(const ChatList& list);

// A list read back from stored JSON, leniently: members may come in any
// order, a member of the wrong type reads as empty or 0, and an element
// that is not an object is skipped. Never throws.
ChatList chatListFromJson(const nlohmann::json& array);

}  // namespace tavro::chat
