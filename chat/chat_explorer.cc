/*
 * Reads the explorer's JSON endpoints over HTTP and picks miner escrow keys out of its provider
 * list. Each endpoint method only builds a path, percent-encoding any caller-given segment, and
 * hands it to read, which does the GET on base_ plus path with the shared time-out, checks the
 * status and parses the body. tierEscrowKeys filters one list of a providers answer by tier, and
 * minerCountsByTier calls it once per tier on the cohort list.
 */
#include "chat/chat_explorer.h"

#include <unordered_set>

#include "sdk/error.h"

namespace tavro::chat {

using nlohmann::json;
using engine::percentEncodePathSegment;

boost::asio::awaitable<json> HttpChatExplorer::read(std::string path) {
  engine::HttpResponse response = co_await get_(base_ + path, kChatExplorerTimeout);
  // Any status from 200 to 299 passes; a 404 or 500 throws before the body is looked at.
  if (response.status < 200 || response.status > 299) {
    throw Error("explorer " + std::to_string(response.status) + " on " + path);
  }
  // With parser exceptions off, a malformed body becomes a discarded value, so a bad body fails
  // with this file's own Error and not a parser exception.
  json body = json::parse(response.body, nullptr, false);
  if (body.is_discarded()) throw Error("explorer sent no JSON on " + path);
  co_return body;
}

boost::asio::awaitable<json> HttpChatExplorer::info() { return read("/api/v1/info"); }
boost::asio::awaitable<json> HttpChatExplorer::market() { return read("/api/v1/market"); }
boost::asio::awaitable<json> HttpChatExplorer::balance(std::string address) {
  // Encoding the address keeps a reserved character in it, such as a slash, from changing which
  // endpoint is read.
  return read("/api/v1/addresses/" + percentEncodePathSegment(address) + "/balance");
}
boost::asio::awaitable<json> HttpChatExplorer::inferencesServed(std::string address) {
  return read("/api/v1/addresses/" + percentEncodePathSegment(address) + "/inferences-served");
}
boost::asio::awaitable<json> HttpChatExplorer::transaction(std::string id) {
  return read("/api/v1/transactions/" + percentEncodePathSegment(id));
}
boost::asio::awaitable<json> HttpChatExplorer::block(std::string hash) {
  return read("/api/v1/blocks/" + percentEncodePathSegment(hash));
}
boost::asio::awaitable<json> HttpChatExplorer::aiProviders() { return read("/api/v1/ai/providers"); }
boost::asio::awaitable<json> HttpChatExplorer::inferenceResult(std::string id) {
  return read("/api/v1/inference/" + percentEncodePathSegment(id));
}

std::string HttpChatExplorer::transactionLink(std::string_view id) const {
  return base_ + "/tx/" + percentEncodePathSegment(id);
}

std::vector<std::string> tierEscrowKeys(const json& providers, std::string_view list, size_t tier) {
  std::vector<std::string> keys;
  std::unordered_set<std::string_view> seen;
  if (!providers.is_object()) return keys;
  auto entries = providers.find(list);
  if (entries == providers.end() || !entries->is_array()) return keys;
  for (const json& entry : *entries) {
    if (!entry.is_object()) continue;
    auto tierValue = entry.find("tier");
    auto key = entry.find("escrow_pubkey");
    if (tierValue == entry.end() || key == entry.end() || !key->is_string() || !tierValue->is_number()) continue;
    // Comparing as doubles lets a JSON tier of 2 or 2.0 match tier 2, while 1.5 or -1 matches no
    // tier.
    if (tierValue->get<double>() != static_cast<double>(tier)) continue;  // 1.5 is no tier
    const std::string& text = key->get_ref<const std::string&>();
    // The set holds views into the strings of providers, which outlives the call; the first copy
    // of a key wins, so keys A, B, A yield A, B.
    if (seen.insert(text).second) keys.push_back(text);
  }
  return keys;
}

std::array<size_t, kChatTierCount> minerCountsByTier(const json& providers) {
  std::array<size_t, kChatTierCount> counts{};
  for (size_t tier = 0; tier < kChatTierCount; ++tier) counts[tier] = tierEscrowKeys(providers, "cohort", tier).size();
  return counts;
}

}  // namespace tavro::chat
