/*
 * Decides whether a message gets a web search and which earlier question goes into its query. The
 * phrase patterns are compiled from the chat data tables on the first call to patterns() and
 * shared after that. The web mode is kept as text in the chat record store. decideWebSearch checks
 * continuation and mode first, then the network-mention exception, then the phrase tests of
 * needsWebSearch.
 */
#include "chat/web_search_decision.h"

#include "chat/chat_data.h"
#include "chat/network_patterns.h"
#include "chat/text_units.h"

namespace tavro::chat {
namespace {

struct SearchPatterns {
  Pattern command;
  Pattern explicitRequest;
  Pattern timeSensitive;
  // The lookarounds allow no letter on either side, so "tvo" inside a longer word does not count,
  // while "tavro" or "ttvo" standing alone does.
  Pattern tavro{"(?<!\\p{L})(?:tavro|t?tvo)(?!\\p{L})"};

  SearchPatterns()
      : command("^\\s*" + alternationOf(chatDataLines("search_command_words.txt")) + "\\s*[:：]\\s*"),
        explicitRequest(asWholeWords(chatDataLines("explicit_request_bounded.txt")) + "|" +
                        alternationOf(chatDataLines("explicit_request_anywhere.txt"))),
        timeSensitive(asWholeWords(chatDataLines("time_sensitive_bounded.txt")) + "|" +
                      alternationOf(chatDataLines("time_sensitive_anywhere.txt"))) {}
};

const SearchPatterns& patterns() {
  // A function-local static compiles the patterns once, on first use, with thread-safe
  // initialisation.
  static const SearchPatterns compiled;
  return compiled;
}

bool hasSources(const ChatMessage* message) { return message && message->sources && !message->sources->empty(); }

}  // namespace

std::string_view webModeText(WebMode mode) {
  switch (mode) {
    case WebMode::On: return "on";
    case WebMode::Off: return "off";
    // Auto falls out of the switch, so any value outside the listed ones also reads as "auto".
    case WebMode::Auto: break;
  }
  return "auto";
}

WebMode parseWebMode(std::string_view text) {
  if (text == "on") return WebMode::On;
  if (text == "off") return WebMode::Off;
  return WebMode::Auto;
}

WebMode readWebMode(ChatRecordStore& store) {
  try {
    // Any exception from the store turns into Auto instead of failing the caller.
    auto stored = store.get(kWebModeKey);
    return stored ? parseWebMode(*stored) : WebMode::Auto;
  } catch (const std::exception&) {
    return WebMode::Auto;
  }
}

void writeWebMode(ChatRecordStore& store, WebMode mode) {
  try {
    store.set(kWebModeKey, webModeText(mode));
  } catch (const std::exception&) {
    // The mode stays in effect for this session; only remembering it failed.
  }
}

bool mentionsTavro(std::string_view text) {
  return patterns().tavro.matches(text) || networkAddressPattern().matches(text);
}

bool isExplicitSearchRequest(std::string_view text) { return patterns().explicitRequest.matches(text); }

bool hasSearchCommand(std::string_view text) { return patterns().command.matches(text); }

std::string stripSearchCommand(std::string_view text) {
  auto m = patterns().command.find(text);
  return std::string(m ? text.substr(m->end) : text);
}

bool hasTimeSensitivePhrase(std::string_view text) { return patterns().timeSensitive.matches(text); }

const Pattern& explicitRequestPattern() { return patterns().explicitRequest; }

bool needsWebSearch(std::string_view text) {
  if (hasSearchCommand(text)) return true;
  // Because the command check comes first, a message over 1,500 UTF-16 units is searched only when
  // it opens with a command.
  if (utf16Length(text) > kLongestSearchedQuestion) return false;
  return isExplicitSearchRequest(text) || hasTimeSensitivePhrase(text);
}

WebSearchDecision decideWebSearch(std::string_view typed, WebMode mode, bool continuation, const ChatMessage* last) {
  WebSearchDecision decision;
  if (continuation || mode == WebMode::Off) return decision;
  const bool explicitRequest = isExplicitSearchRequest(typed);
  if (mode == WebMode::On) {
    decision.search = true;
  } else if (mentionsTavro(typed) && !explicitRequest && !hasSearchCommand(typed)) {
    decision.search = false;  // network questions get the facts block instead
  } else {
    // A short message after an answer that had sources is searched too, as a likely follow-up.
    decision.search = needsWebSearch(typed) || (hasSources(last) && utf16Length(typed) <= kLongestSearchedQuestion);
  }
  // The previous question is passed only when a search happens and either the last message had
  // sources or the request was explicit.
  if (decision.search && last && (hasSources(last) || explicitRequest)) decision.previousQuestion = last->question;
  return decision;
}

}  // namespace tavro::chat
