// The maker's web services as the wallet asks them: each read is one GET
// of the current network's origin under the explorer's time-out
// (explorer_client.h), read by the total parsers of web_services.h. Every
// failure reads as none; no read throws.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/services/http_client.h"
#include "engine/services/web_services.h"

namespace tavro::engine {

class WebServicesClient {
 public:
  // `origin` names the web origin of the network in use when a read starts.
  WebServicesClient(HttpGet get, std::function<std::string()> origin)
      : get_(std::move(get)), origin_(std::move(origin)) {}

  // The usable JSON answer of origin + `path`; `label` names the read in a
  // time-out.
  boost::asio::awaitable<std::optional<nlohmann::json>> read(std::string path, std::string label) const;
  // Model id (lower case) -> miner count.
  boost::asio::awaitable<std::optional<std::map<std::string, int64_t>>> capabilities() const;
  boost::asio::awaitable<std::optional<AiAvailability>> aiAvailability() const;
  boost::asio::awaitable<std::optional<HolderReward>> holderReward(std::string address) const;
  boost::asio::awaitable<std::optional<ServiceStanding>> serviceStanding(std::string address) const;
  // Whether the explorer lists transaction `id` (hex) as accepted: true for
  // a usable answer, false for a 404, none for anything else.
  boost::asio::awaitable<std::optional<bool>> knowsTransaction(std::string id) const;

 private:
  HttpGet get_;
  std::function<std::string()> origin_;
};

}  // namespace tavro::engine
