// Whether a chat message gets a web search: the user's web mode, search
// commands ("search: …"), explicit requests ("google it") and the
// time-sensitive phrases of many languages. The phrase tables are
// chat/data/*.txt, compiled once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "chat/chat_store.h"
#include "chat/conversation.h"
#include "chat/pattern.h"

namespace tavro::chat {

enum class WebMode { Auto, On, Off };

inline constexpr char kWebModeKey[] = "tavro.chat.webMode";
// Longer messages are material, not questions: no automatic search.
inline constexpr size_t kLongestSearchedQuestion = 1'500;  // UTF-16 units

// "auto", "on" or "off".
std::string_view webModeText(WebMode mode);
// "on" and "off" as such, anything else Auto.
WebMode parseWebMode(std::string_view text);

// The stored mode; Auto when absent, other text or unreadable.
WebMode readWebMode(ChatRecordStore& store);
// Stores the mode; a refused write is ignored.
void writeWebMode(ChatRecordStore& store, WebMode mode);

// The text holds "tavro" or "tvo"/"ttvo" as a word, or a network address.
bool mentionsTavro(std::string_view text);
bool isExplicitSearchRequest(std::string_view text);
// The text opens (after white space) with search|web|google|cherche|
// recherche|buscar|busca|suche|cerca, a colon (":" or "：") and white space.
bool hasSearchCommand(std::string_view text);
// The text without its opening search command.
std::string stripSearchCommand(std::string_view text);
// A search command, or a question of at most 1,500 units with an explicit
// request or a time-sensitive phrase.
bool needsWebSearch(std::string_view text);
bool hasTimeSensitivePhrase(std::string_view text);

// The explicit-request phrases of both kinds, for cutting them out of a query.
const Pattern& explicitRequestPattern();

struct WebSearchDecision {
  bool search = false;
  // The question put in front of a short follow-up's query.
  std::optional<std::string> previousQuestion;
};

// The decision for `typed` (the message box's text as typed) in the
// conversation whose last message is `last` (none for a new one). The
// byte budget of the prompt can still veto it (chat_prompt.h).
WebSearchDecision decideWebSearch(std::string_view typed, WebMode mode, bool continuation, const ChatMessage* last);

}  // namespace tavro::chat
