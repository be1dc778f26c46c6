// The search relay: one GET of "/web/search?q=…" with an 8,000 ms
// deadline, its JSON answer, and the numbered results block of the prompt
// within the byte budget the prompt assembly grants.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/chat_prompt.h"
#include "engine/services/http_client.h"

namespace tavro::chat {

inline constexpr std::chrono::milliseconds kSearchRelayTimeout{8000};

struct WebResult {
  std::string title;
  std::string url;
  std::string snippet;
};

struct WebSearchResult {
  std::string fetchedAt;  // ISO 8601 UTC
  std::string query;
  std::vector<WebResult> results;
};

// The relay's URL for `query` under `relayOrigin` ("http[s]://host[:port]").
std::string searchRelayUrl(std::string_view relayOrigin, std::string_view query);

// The result of a relay answer. A body that is not JSON counts as {}. A
// status outside 200–299 throws tavro::Error with the body's `error` text,
// or "search relay {status}". Missing `fetchedAt` is `now`; results that
// are not objects are skipped, fields that are not text read as "".
WebSearchResult parseRelayAnswer(unsigned status, std::string_view body, std::string query,
                                 std::chrono::system_clock::time_point now);

// Builds the query (search_query.h), asks the relay and parses its answer.
// Throws tavro::Error with the relay's reason, the transport's error text
// or the time-out.
boost::asio::awaitable<WebSearchResult> searchWeb(engine::HttpGet get, std::string relayOrigin, std::string message,
                                                  std::optional<std::string> previousQuestion);

// The header, then "[n] title\nurl\nsnippet\n\n" per result while the block
// stays under `budgetBytes`, then a line break; empty (and no sources)
// when no result fits.
WebBlock buildWebBlock(const WebSearchResult& result, size_t budgetBytes);

// "2026-01-14T13:45:30.123Z" of `time`.
std::string isoUtc(std::chrono::system_clock::time_point time);

}  // namespace tavro::chat
