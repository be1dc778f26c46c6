// The local list of outgoing transactions and the explorer's incoming ones.
#include "engine/support/messages.h"
#include "engine/wallet_engine.h"

namespace tavro::engine {
namespace {

// Records of the older receive list, dropped with the activity when a new
// wallet file is made from a phrase.
constexpr char kLegacyReceiveListKey[] = "tavro.wallet.receivelist.v1";
constexpr char kLegacyReceiveActiveKey[] = "tavro.wallet.receiveactive.v1";

}  // namespace

std::vector<ActivityEntry> WalletEngine::readLocalActivity() {
  try {
    return activityFromJson(store_.readJson(kActivityKey));
  } catch (const std::exception&) {
    return {};
  }
}

void WalletEngine::recordLocalActivity(const ActivityEntry& entry) {
  // No co_await here: the read, the change and the write happen in one turn
  // of the engine thread, so parallel submissions never lose a record.
  std::vector<ActivityEntry> list = readLocalActivity();
  if (!addActivity(list, entry)) return;
  try {
    store_.set(kActivityKey, activityToJson(list).dump());
  } catch (const std::exception&) {
    // Recording is best-effort; the transaction itself went through.
  }
}

void WalletEngine::clearLocalActivity() {
  for (const char* key : {kActivityKey, kLegacyReceivedKey, kLegacyReceiveListKey, kLegacyReceiveActiveKey}) {
    try {
      store_.remove(key);
    } catch (const std::exception&) {
    }
  }
}

boost::asio::awaitable<std::vector<ActivityEntry>> WalletEngine::history(size_t limit) {
  if (!state_.wallet || !state_.accountId) co_return std::vector<ActivityEntry>{};
  co_return historyOf(readLocalActivity(), state_.receiveAddress, limit);
}

boost::asio::awaitable<std::vector<ReceivedEntry>> WalletEngine::receivedEntries(size_t limit) {
  if (!state_.wallet || !state_.receiveAddress) co_return std::vector<ReceivedEntry>{};
  std::optional<nlohmann::json> answer =
      co_await explorerGet(addressHistoryPath(*state_.receiveAddress, limit), "address-history");
  if (!answer) throw EngineError(kExplorerUnreachable);
  co_return receivedFromExplorer(*answer);
}

}  // namespace tavro::engine
