/*
 * Converts the chat's conversation list between structs and stored JSON, and derives a
 * conversation's title. Writing goes through messageToJson for each message inside chatListToJson,
 * using ordered_json so members keep their declared order. Reading goes through chatListFromJson
 * and messageFromJson. They rely on small lookup helpers that turn a missing or wrongly typed
 * member into an empty string, zero or nullopt instead of throwing. Optional message members are
 * written only when set and read back only when present with the right type, so a round trip keeps
 * them absent.
 */
#include "chat/conversation.h"

#include "chat/text_units.h"
#include "engine/services/web_services.h"

namespace tavro::chat {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Limit on the title length, counted in UTF-16 code units by utf16Length, not in bytes.
constexpr size_t kTitleUnits = 42;

// An absent member or one that is not a string reads as an empty string, so a number stored under
// a text name does not throw.
std::string text(const json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::string> optionalText(const json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A present member goes to engine::parseApiInteger whatever its JSON type; only absence is mapped
// to 0 here.
int64_t integer(const json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? 0 : engine::parseApiInteger(*it);
}

// Negative values clamp to 0, since the target fields are unsigned; for example, -5 reads as 0 and
// 7 reads as 7.
uint64_t count(const json& object, const char* name) {
  int64_t value = integer(object, name);
  return value < 0 ? 0 : static_cast<uint64_t>(value);
}

// Unlike integer, a member that is not a JSON number, such as a numeric string, reads as absent
// rather than being parsed.
std::optional<int64_t> optionalInteger(const json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return engine::parseApiInteger(*it);
}

ChatMessage messageFromJson(const json& m) {
  ChatMessage message;
  message.id = text(m, "id");
  message.question = text(m, "question");
  message.model = text(m, "model");
  message.maxTokens = count(m, "maxTokens");
  message.costTavi = count(m, "costTavi");
  message.sentAt = integer(m, "sentAt");
  message.seedHex = text(m, "seedHex");
  message.recipients = count(m, "recipients");
  message.contextUsed = count(m, "contextUsed");
  message.status = text(m, "status");
  // A negative factsBytes leaves the field unset instead of wrapping to a huge unsigned value.
  if (auto facts = optionalInteger(m, "factsBytes"); facts && *facts >= 0) {
    message.factsBytes = static_cast<uint64_t>(*facts);
  }
  // Non-object entries are skipped; an array with no valid entry still sets sources to an empty
  // vector, which is written back as an empty array rather than omitted.
  if (auto it = m.find("sources"); it != m.end() && it->is_array()) {
    std::vector<ChatSource> sources;
    for (const json& source : *it) {
      if (source.is_object()) sources.push_back({text(source, "title"), text(source, "url")});
    }
    message.sources = std::move(sources);
  }
  message.answer = optionalText(m, "answer");
  message.responder = optionalText(m, "responder");
  message.answeredAt = optionalInteger(m, "answeredAt");
  message.error = optionalText(m, "error");
  return message;
}

ordered_json messageToJson(const ChatMessage& message) {
  ordered_json m{{"id", message.id},
                 {"question", message.question},
                 {"model", message.model},
                 {"maxTokens", message.maxTokens},
                 {"costTavi", message.costTavi},
                 {"sentAt", message.sentAt},
                 {"seedHex", message.seedHex},
                 {"recipients", message.recipients},
                 {"contextUsed", message.contextUsed},
                 {"status", message.status}};
  if (message.factsBytes) m["factsBytes"] = *message.factsBytes;
  if (message.sources) {
    ordered_json sources = ordered_json::array();
    for (const ChatSource& source : *message.sources) sources.push_back({{"title", source.title}, {"url", source.url}});
    m["sources"] = std::move(sources);
  }
  if (message.answer) m["answer"] = *message.answer;
  if (message.responder) m["responder"] = *message.responder;
  if (message.answeredAt) m["answeredAt"] = *message.answeredAt;
  if (message.error) m["error"] = *message.error;
  return m;
}

}  // namespace

std::string conversationTitle(std::string_view question) {
  // A question of exactly 42 units is returned unchanged, without the ellipsis.
  if (utf16Length(question) <= kTitleUnits) return std::string(question);
  return std::string(trimEnd(utf16Prefix(question, kTitleUnits))) + "…";
}

ordered_json chatListToJson(const ChatList& list) {
  ordered_json out = ordered_json::array();
  for (const ChatConversation& conversation : list) {
    ordered_json messages = ordered_json::array();
    for (const ChatMessage& message : conversation.messages) messages.push_back(messageToJson(message));
    out.push_back({{"id", conversation.id},
                   {"title", conversation.title},
                   {"createdAt", conversation.createdAt},
                   {"updatedAt", conversation.updatedAt},
                   {"messages", std::move(messages)}});
  }
  return out;
}

ChatList chatListFromJson(const json& array) {
  ChatList list;
  // Anything other than an array yields an empty list rather than an error.
  if (!array.is_array()) return list;
  for (const json& c : array) {
    if (!c.is_object()) continue;
    ChatConversation conversation;
    conversation.id = text(c, "id");
    conversation.title = text(c, "title");
    conversation.createdAt = integer(c, "createdAt");
    conversation.updatedAt = integer(c, "updatedAt");
    // A conversation whose messages member is missing or not an array is still kept, with no
    // messages.
    if (auto it = c.find("messages"); it != c.end() && it->is_array()) {
      for (const json& m : *it) {
        if (m.is_object()) conversation.messages.push_back(messageFromJson(m));
      }
    }
    list.push_back(std::move(conversation));
  }
  return list;
}

}  // namespace tavro::chat
