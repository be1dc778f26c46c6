// The web-services topic: the maker's web services and the market ticker
// as the wallet state allows them (nothing on devnet for the network-wide
// reads, nothing without a connected node for the per-address ones). It
// owns the web client, the market watches and the remembered producing
// address of the holder reward. Used on the engine thread only.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/http_client.h"
#include "engine/services/market_feed.h"
#include "engine/services/market_watches.h"
#include "engine/services/web_services.h"
#include "engine/services/web_services_client.h"

namespace tavro::engine {

// What the services need to know of the rest of the wallet; the engine
// answers from its state at the moment of the call.
class ServicesContext {
 public:
  virtual ~ServicesContext() = default;
  // The network in use ("mainnet", "testnet", "devnet").
  virtual std::string networkId() const = 0;
  // Whether an SDK wallet exists and its node is connected.
  virtual bool nodeConnected() const = 0;
  // The wallet's addresses as holderRewardCandidates (web_services.h) orders them.
  virtual std::optional<std::string> activeReceiveAddress() const = 0;
  virtual std::vector<std::string> receiveAddresses() const = 0;
  virtual std::vector<std::string> accountAddresses() const = 0;
};

class ServicesTopic {
 public:
  // `devnetWebOrigin` serves devnet; `changed` runs on every ticker change
  // while any market watch is on.
  ServicesTopic(boost::asio::any_io_executor executor, HttpGet httpGet, std::string devnetWebOrigin,
                const ServicesContext& context, std::function<void()> changed);
  ServicesTopic(const ServicesTopic&) = delete;
  ServicesTopic& operator=(const ServicesTopic&) = delete;

  // Origin of the maker's web services on the current network.
  std::string webOrigin() const;
  // GET of webOrigin() + `path` raced against 10,000 ms labelled `label`:
  // the JSON body when the status is 2xx and it is an object without an
  // "error" member (or an array); otherwise none. Never fails.
  boost::asio::awaitable<std::optional<nlohmann::json>> explorerGet(std::string path, std::string label) const;
  // Whether the explorer lists transaction `id` as accepted (see
  // WebServicesClient::knowsTransaction). Never fails.
  boost::asio::awaitable<std::optional<bool>> knowsTransaction(std::string id) const;
  // Model id (lower case) -> miner count; none on devnet (no request is
  // made) or on any failure.
  boost::asio::awaitable<std::optional<std::map<std::string, int64_t>>> fetchCapabilities() const;
  // None on devnet (no request) or without a usable answer.
  boost::asio::awaitable<std::optional<AiAvailability>> fetchAiAvailability() const;
  // None when the node is not connected, or without an answer.
  boost::asio::awaitable<std::optional<HolderReward>> holderRewardFor(std::string address) const;
  // The holder reward of the first of the wallet's addresses that produces
  // (the remembered producer first); else the first answer. The first
  // address that gives no answer ends the search. Never fails.
  boost::asio::awaitable<std::optional<HolderReward>> holderReward();
  // None when the node is not connected, or without an answer.
  boost::asio::awaitable<std::optional<ServiceStanding>> serviceStandingFor(std::string address) const;

  // The address that last produced a holder reward; kept across a lock,
  // forgotten when another account is adopted.
  const std::optional<std::string>& holderRewardAddress() const { return holderRewardAddress_; }
  void forgetHolderRewardAddress() { holderRewardAddress_.reset(); }

  // The process's market feed (started by its first watch).
  MarketFeed& marketFeed() { return market_.feed(); }
  // The feed's ticker; none before the first usable fetch.
  std::optional<MarketTicker> marketTicker() const { return market_.ticker(); }
  // A watch that only runs `changed` on every ticker change; the id ends it.
  uint64_t watchMarketTicker() { return market_.watch(); }
  void unwatchMarketTicker(uint64_t id) { market_.unwatch(id); }

 private:
  std::string devnetWebOrigin_;
  const ServicesContext& context_;
  WebServicesClient web_;
  MarketWatches market_;
  std::optional<std::string> holderRewardAddress_;
};

}  // namespace tavro::engine
