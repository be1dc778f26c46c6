// The network-facts block of a prompt about the network itself: core facts,
// live figures from the explorer fetched at send time, explorer lookups of
// the addresses and hashes in the message, and the most relevant
// whitepaper excerpts, all within the byte budget the prompt grants.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/chat_explorer.h"
#include "chat/history_fit.h"

namespace tavro::chat {

inline constexpr size_t kMaxAddressLookups = 3;
inline constexpr size_t kMaxHashLookups = 2;
inline constexpr size_t kShortFollowUpWords = 8;

// A question about the network (topic words, an address), or a short
// follow-up of one that names no other asset or ticker.
bool needsFacts(std::string_view message, const Exchange* previous);

struct LiveFacts {
  std::chrono::system_clock::time_point fetchedAt;
  std::optional<nlohmann::json> info;
  std::optional<nlohmann::json> market;
  std::optional<nlohmann::json> providers;  // the aiProviders answer
  std::vector<std::string> lookups;         // in the order the lookups finished
};

// Fetches `info` (unless given), `market`, and the balance and inferences
// served of up to 3 addresses and the transaction (else block) of up to 2
// hashes of `message`, all at once. Never fails: a failed read is left out
// or gives its "not found" line.
boost::asio::awaitable<LiveFacts> gatherLiveFacts(ChatExplorer& explorer, std::string message,
                                                  std::optional<nlohmann::json> providers,
                                                  std::optional<nlohmann::json> info);

// The live lines, in their fixed order (without the leading "- ").
std::vector<std::string> liveLines(const LiveFacts& facts);

// The block, or "" when even the header, core facts, live data and footer
// exceed `budgetBytes`.
std::string buildFactsBlock(std::string_view message, const LiveFacts& facts, int64_t budgetBytes);

// "120 US dollars", "0.0542 US dollars, about 5.4 cents", …
std::string priceWords(double priceUsd);
// "1.23 MH/s"; "0 H/s" for 0 or less.
std::string hashrateText(double hashesPerSecond);

}  // namespace tavro::chat
