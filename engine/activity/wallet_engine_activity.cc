// The local list of outgoing transactions and the explorer's incoming ones.
#include "engine/support/messages.h"
#include "engine/wallet_engine.h"

namespace tavro::engine {

// Supplies the overview's two lists: sent entries from the locally stored activity, and received
// entries from the explorer's history of the receive address.
boost::asio::awaitable<std::vector<ActivityEntry>> WalletEngine::history(size_t limit) {
  if (!state_.wallet || !state_.accountId) co_return std::vector<ActivityEntry>{};
  co_return historyOf(readLocalActivity(), state_.receiveAddress, limit);
}

boost::asio::awaitable<std::vector<ReceivedEntry>> WalletEngine::receivedEntries(size_t limit) {
  if (!state_.wallet || !state_.receiveAddress) co_return std::vector<ReceivedEntry>{};
  std::optional<nlohmann::json> answer =
      co_await explorerGet(addressHistoryPath(*state_.receiveAddress, limit), "address-history");
  // A missing answer is thrown, so the refresh records an error and keeps its previous list
  // instead of replacing it with an empty one.
  if (!answer) throw EngineError(kExplorerUnreachable);
  co_return receivedFromExplorer(*answer);
}

}  // namespace tavro::engine
