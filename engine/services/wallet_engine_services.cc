// The maker's web services as the wallet state allows them: nothing on
// devnet or without a connected node; the reads are WebServicesClient's.
#include "engine/wallet_engine.h"

namespace tavro::engine {

// The origin follows state_.networkId at call time, with config_.devnetWebOrigin as the devnet
// server.
std::string WalletEngine::webOrigin() const {
  return webServiceOrigin(state_.networkId, config_.devnetWebOrigin);
}

boost::asio::awaitable<std::optional<nlohmann::json>> WalletEngine::explorerGet(std::string path,
                                                                               std::string label) {
  return web_.read(std::move(path), std::move(label));
}

boost::asio::awaitable<std::optional<std::map<std::string, int64_t>>> WalletEngine::fetchCapabilities() {
  if (state_.networkId == "devnet") co_return std::nullopt;
  co_return co_await web_.capabilities();
}

boost::asio::awaitable<std::optional<AiAvailability>> WalletEngine::fetchAiAvailability() {
  if (state_.networkId == "devnet") co_return std::nullopt;
  co_return co_await web_.aiAvailability();
}

boost::asio::awaitable<std::optional<HolderReward>> WalletEngine::holderRewardFor(std::string address) {
  // Both a wallet and a Connected connection state are required; otherwise none is returned
  // without a request.
  if (!state_.wallet || state_.conn != ConnectionState::Connected) co_return std::nullopt;
  co_return co_await web_.holderReward(std::move(address));
}

// The same search as ServicesTopic::holderReward, but the remembered producer lives in
// state_.holderRewardAddress: it is tried first and cleared once it stops producing or answering.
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
    // The first address with no answer ends the search and returns the first answer seen, or none.
    if (!answer) co_return first;
    if (!first) first = answer;
    if (answer->productionRaw > 0) {
      // Only a producing address is remembered; a search where every answer is zero leaves no
      // address remembered.
      state_.holderRewardAddress = address;
      co_return answer;
    }
  }
  co_return first;
}

boost::asio::awaitable<std::optional<ServiceStanding>> WalletEngine::serviceStandingFor(std::string address) {
  if (!state_.wallet || state_.conn != ConnectionState::Connected) co_return std::nullopt;
  co_return co_await web_.serviceStanding(std::move(address));
}

}  // namespace tavro::engine
