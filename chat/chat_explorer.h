// The chat's reads of the maker's explorer service: miner lists, answers,
// live figures and lookups. Each read is one GET of base + path, bounded by
// a time-out; a status outside 200–299 fails with "explorer {status} on
// {path}".
#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/chat_tiers.h"
#include "engine/services/http_client.h"

namespace tavro::chat {

inline constexpr std::chrono::milliseconds kChatExplorerTimeout{8000};

// What the chat reads; every operation yields the parsed JSON body or
// throws tavro::Error. Tests replace it with a fake.
class ChatExplorer {
 public:
  virtual ~ChatExplorer() = default;
  virtual boost::asio::awaitable<nlohmann::json> info() = 0;
  virtual boost::asio::awaitable<nlohmann::json> market() = 0;
  virtual boost::asio::awaitable<nlohmann::json> balance(std::string address) = 0;
  virtual boost::asio::awaitable<nlohmann::json> inferencesServed(std::string address) = 0;
  virtual boost::asio::awaitable<nlohmann::json> transaction(std::string id) = 0;
  virtual boost::asio::awaitable<nlohmann::json> block(std::string hash) = 0;
  virtual boost::asio::awaitable<nlohmann::json> aiProviders() = 0;
  virtual boost::asio::awaitable<nlohmann::json> inferenceResult(std::string id) = 0;
};

class HttpChatExplorer final : public ChatExplorer {
 public:
  // `base` is the web-service origin of the network ("https://host").
  HttpChatExplorer(engine::HttpGet get, std::string base) : get_(std::move(get)), base_(std::move(base)) {}

  boost::asio::awaitable<nlohmann::json> info() override;
  boost::asio::awaitable<nlohmann::json> market() override;
  boost::asio::awaitable<nlohmann::json> balance(std::string address) override;
  boost::asio::awaitable<nlohmann::json> inferencesServed(std::string address) override;
  boost::asio::awaitable<nlohmann::json> transaction(std::string id) override;
  boost::asio::awaitable<nlohmann::json> block(std::string hash) override;
  boost::asio::awaitable<nlohmann::json> aiProviders() override;
  boost::asio::awaitable<nlohmann::json> inferenceResult(std::string id) override;

  // base + "/tx/" + id: a request's page on the explorer.
  std::string transactionLink(std::string_view id) const;

 private:
  boost::asio::awaitable<nlohmann::json> read(std::string path);

  engine::HttpGet get_;
  std::string base_;
};

// The distinct escrow keys of `tier` among the `cohort` (or `window`)
// entries of an aiProviders answer, in list order. Malformed entries are
// skipped.
std::vector<std::string> tierEscrowKeys(const nlohmann::json& providers, std::string_view list, size_t tier);

// Miners of each tier: distinct cohort escrow keys per tier.
std::array<size_t, kChatTierCount> minerCountsByTier(const nlohmann::json& providers);

}  // namespace tavro::chat
