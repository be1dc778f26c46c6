/*
 * Gates each web-service read on the wallet state, which ServicesContext reports at call time.
 * Network-wide reads return none on devnet without a request, per-address reads return none
 * without a connected node, and explorer reads pass straight to WebServicesClient. MarketWatches
 * builds the market feed lazily from the factory given here, always on the mainnet market path.
 * holderReward remembers the address that last produced, so later calls try it first.
 */
#include "engine/services/services_topic.h"

#include <memory>

#include "tavro/build_settings.h"

namespace tavro::engine {

// web_ gets a callback rather than a fixed origin, so each request uses the network current at
// that moment.
ServicesTopic::ServicesTopic(boost::asio::any_io_executor executor, HttpGet httpGet, std::string devnetWebOrigin,
                             const ServicesContext& context, std::function<void()> changed)
    : devnetWebOrigin_(std::move(devnetWebOrigin)),
      context_(context),
      web_(httpGet, [this] { return webOrigin(); }),
      market_(
          [executor, httpGet] {
            // The price is the mainnet market's whatever network the wallet uses.
            return std::make_unique<MarketFeed>(executor, std::string(build::kWebOriginMainnet) + kMarketPath,
                                                httpGet, &systemNowMs);
          },
          std::move(changed)) {}

std::string ServicesTopic::webOrigin() const { return webServiceOrigin(context_.networkId(), devnetWebOrigin_); }

boost::asio::awaitable<std::optional<nlohmann::json>> ServicesTopic::explorerGet(std::string path,
                                                                                std::string label) const {
  return web_.read(std::move(path), std::move(label));
}

boost::asio::awaitable<std::optional<bool>> ServicesTopic::knowsTransaction(std::string id) const {
  return web_.knowsTransaction(std::move(id));
}

boost::asio::awaitable<std::optional<std::map<std::string, int64_t>>> ServicesTopic::fetchCapabilities() const {
  if (context_.networkId() == "devnet") co_return std::nullopt;
  co_return co_await web_.capabilities();
}

boost::asio::awaitable<std::optional<AiAvailability>> ServicesTopic::fetchAiAvailability() const {
  if (context_.networkId() == "devnet") co_return std::nullopt;
  co_return co_await web_.aiAvailability();
}

boost::asio::awaitable<std::optional<HolderReward>> ServicesTopic::holderRewardFor(std::string address) const {
  if (!context_.nodeConnected()) co_return std::nullopt;
  co_return co_await web_.holderReward(std::move(address));
}

// Example: a remembered address that now produces zero is forgotten, then candidates A, B and C
// are tried. If A answers with 0 and B with 5, B is remembered and returned. If B gives no answer
// instead, A's zero answer is returned.
boost::asio::awaitable<std::optional<HolderReward>> ServicesTopic::holderReward() {
  if (!context_.nodeConnected()) co_return std::nullopt;
  if (holderRewardAddress_) {
    std::optional<HolderReward> remembered = co_await holderRewardFor(*holderRewardAddress_);
    if (remembered && remembered->productionRaw > 0) co_return remembered;
    holderRewardAddress_.reset();
  }
  std::vector<std::string> candidates = holderRewardCandidates(
      context_.activeReceiveAddress(), context_.receiveAddresses(), context_.accountAddresses());
  std::optional<HolderReward> first;
  for (const std::string& address : candidates) {
    std::optional<HolderReward> answer = co_await holderRewardFor(address);
    // A missing answer ends the search and returns the first answer seen, which may be none.
    if (!answer) co_return first;
    if (!first) first = answer;
    if (answer->productionRaw > 0) {
      holderRewardAddress_ = address;
      co_return answer;
    }
  }
  co_return first;
}

boost::asio::awaitable<std::optional<ServiceStanding>> ServicesTopic::serviceStandingFor(std::string address) const {
  if (!context_.nodeConnected()) co_return std::nullopt;
  co_return co_await web_.serviceStanding(std::move(address));
}

}  // namespace tavro::engine
