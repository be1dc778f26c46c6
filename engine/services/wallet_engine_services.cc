// The maker's web services: explorer reads, AI capability reads, holder
// rewards and service standing.
#include "engine/services/explorer_client.h"
#include "engine/wallet_engine.h"
#include "tavro/build_settings.h"

namespace tavro::engine {

std::string WalletEngine::webOrigin() const {
  return webServiceOrigin(state_.networkId, config_.devnetWebOrigin);
}

boost::asio::awaitable<std::optional<nlohmann::json>> WalletEngine::explorerGet(std::string path,
                                                                               std::string label) {
  co_return co_await fetchExplorerJson(deps_.httpGet, webOrigin() + path, std::move(label));
}

boost::asio::awaitable<std::optional<std::map<std::string, int64_t>>> WalletEngine::fetchCapabilities() {
  if (state_.networkId == "devnet") co_return std::nullopt;
  std::optional<nlohmann::json> body = co_await explorerGet("/api/v1/capabilities", "capabilities");
  if (!body) co_return std::nullopt;
  co_return parseCapabilities(*body);
}

boost::asio::awaitable<std::optional<AiAvailability>> WalletEngine::fetchAiAvailability() {
  if (state_.networkId == "devnet") co_return std::nullopt;
  std::optional<nlohmann::json> body = co_await explorerGet("/api/v1/ai/availability", "ai availability");
  if (!body) co_return std::nullopt;
  co_return parseAiAvailability(*body);
}

boost::asio::awaitable<std::optional<HolderReward>> WalletEngine::holderRewardFor(std::string address) {
  if (!state_.wallet || state_.conn != ConnectionState::Connected) co_return std::nullopt;
  std::optional<nlohmann::json> body = co_await explorerGet(
      "/api/v1/addresses/" + percentEncodePathSegment(address) + "/holder-reward", "holder-reward");
  if (!body) co_return std::nullopt;
  co_return parseHolderReward(address, *body);
}

boost::asio::awaitable<std::optional<HolderReward>> WalletEngine::holderReward() {
  if (!state_.wallet || state_.conn != ConnectionState::Connected) co_return std::nullopt;
  if (state_.holderRewardAddress) {
    std::optional<HolderReward> remembered = co_await holderRewardFor(*state_.holderRewardAddress);
    if (remembered && remembered->productionRaw > 0) co_return remembered;
    state_.holderRewardAddress.reset();
  }
  std::vector<std::string> candidates =
      holderRewardCandidates(state_.receiveAddress, state_.receiveAddresses, state_.accountAddresses);
  std::optional<HolderReward> first;
  for (const std::string& address : candidates) {
    std::optional<HolderReward> answer = co_await holderRewardFor(address);
    if (!answer) co_return first;
    if (!first) first = answer;
    if (answer->productionRaw > 0) {
      state_.holderRewardAddress = address;
      co_return answer;
    }
  }
  co_return first;
}

boost::asio::awaitable<std::optional<ServiceStanding>> WalletEngine::serviceStandingFor(std::string address) {
  if (!state_.wallet || state_.conn != ConnectionState::Connected) co_return std::nullopt;
  std::optional<nlohmann::json> body = co_await explorerGet(
      "/api/v1/addresses/" + percentEncodePathSegment(address) + "/service-strikes", "service-strikes");
  if (!body) co_return std::nullopt;
  co_return parseServiceStanding(*body);
}

}  // namespace tavro::engine
