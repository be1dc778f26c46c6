#include "engine/activity/activity_topic.h"

#include <boost/asio/co_spawn.hpp>

#include <algorithm>
#include <tuple>
#include <utility>

#include "engine/activity/send_standing.h"
#include "engine/support/engine_error.h"
#include "engine/support/messages.h"
#include "engine/support/wall_clock.h"

// GCC 12 pairs the coroutine frame's aligned operator new with its sized
// delete across inlined frames and warns wrongly; Boost allocates and frees
// awaitable frames with one matching pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace tavro::engine {

// The topic as its overview refresh sees it: the lists come from its own
// history and the explorer, the rest from the wallet.
class ActivityTopic::OverviewSteps : public OverviewRefreshSteps {
 public:
  explicit OverviewSteps(ActivityTopic& topic) : topic_(topic) {}

  bool isOpen() const override { return topic_.context_.isOpen(); }
  void refreshBalances() override { topic_.context_.refreshBalances(); }
  boost::asio::awaitable<std::vector<ActivityEntry>> history(size_t limit) override {
    co_return co_await topic_.history(limit);
  }
  boost::asio::awaitable<std::vector<ReceivedEntry>> receivedEntries() override {
    co_return co_await topic_.receivedEntries(100);
  }
  void changed() override { topic_.context_.changed(); }

 private:
  ActivityTopic& topic_;
};

ActivityTopic::ActivityTopic(boost::asio::any_io_executor executor, KeyValueStore& store, ServicesTopic& services,
                             ActivityContext& context, std::chrono::milliseconds recheckInterval,
                             std::chrono::milliseconds watchWindow)
    : services_(services),
      context_(context),
      recheckInterval_(recheckInterval),
      watchWindow_(watchWindow),
      log_(store),
      overviewSteps_(std::make_unique<OverviewSteps>(*this)),
      overview_(std::move(executor), *overviewSteps_, kOverviewRefreshInterval, kOverviewBusyDelay) {}

ActivityTopic::~ActivityTopic() {
  if (overviewWatch_) overviewWatch_();
}

boost::asio::awaitable<std::vector<ActivityEntry>> ActivityTopic::history(size_t limit) {
  if (!context_.sdkWallet() || !context_.isOpen()) co_return std::vector<ActivityEntry>{};
  co_return historyOf(readLocalActivity(), context_.receiveAddress(), limit);
}

boost::asio::awaitable<std::vector<ReceivedEntry>> ActivityTopic::receivedEntries(size_t limit) {
  std::optional<std::string> address = context_.receiveAddress();
  if (!context_.sdkWallet() || !address) co_return std::vector<ReceivedEntry>{};
  std::optional<nlohmann::json> answer =
      co_await services_.explorerGet(addressHistoryPath(*address, limit), "address-history");
  if (!answer) throw EngineError(kExplorerUnreachable);
  co_return receivedFromExplorer(*answer);
}

void ActivityTopic::watchOverview() {
  unwatchOverview();
  // The keys are taken before the restart, whose own change event then
  // finds nothing new.
  overviewWalletKey_ = context_.walletKey();
  overviewBalanceKey_ = context_.balanceKey();
  overviewWatch_ = context_.subscribe([this] {
    std::string walletKey = context_.walletKey();
    std::string balanceKey = context_.balanceKey();
    if (walletKey != overviewWalletKey_) {
      overviewWalletKey_ = std::move(walletKey);
      overviewBalanceKey_ = std::move(balanceKey);
      overview_.restart();
    } else if (balanceKey != overviewBalanceKey_) {
      overviewBalanceKey_ = std::move(balanceKey);
      overview_.refresh(false);
    }
  });
  overview_.restart();
}

void ActivityTopic::unwatchOverview() {
  if (!overviewWatch_) return;
  overviewWatch_();
  overviewWatch_ = nullptr;
  overview_.stop();
}

boost::asio::awaitable<void> ActivityTopic::recheckRecentSends() {
  if (recheckingSends_ || !context_.sdkWallet() || !context_.isOpen()) co_return;
  const auto now = std::chrono::steady_clock::now();
  if (lastSendRecheck_ && now - *lastSendRecheck_ < recheckInterval_) co_return;
  lastSendRecheck_ = now;
  std::vector<ActivityEntry> due =
      sendsToRecheck(readLocalActivity(), nowMs(), watchWindow_, kSendsRecheckedAtOnce, lastRechecked_);
  if (due.empty()) co_return;
  lastRechecked_ = due.back().id;

  std::weak_ptr<bool> alive = alive_;
  std::shared_ptr<sdk::Wallet> wallet = context_.sdkWallet();
  recheckingSends_ = true;
  // The coins first: one read as spent before the explorer still did not
  // list the send was spent by another transaction. A send spent the coins
  // of the address that was active then.
  std::vector<std::string> addresses;
  for (const ActivityEntry& entry : due) {
    if (entry.fromAddress && std::find(addresses.begin(), addresses.end(), *entry.fromAddress) == addresses.end()) {
      addresses.push_back(*entry.fromAddress);
    }
  }
  if (addresses.empty()) addresses = context_.activeAddresses();
  std::optional<std::set<std::string>> unspent;
  try {
    unspent = co_await context_.unspentOutpoints(std::move(addresses));
  } catch (const std::exception&) {
  }
  if (alive.expired()) co_return;
  if (!unspent) {
    recheckingSends_ = false;
    co_return;
  }
  bool changed = false;
  for (const ActivityEntry& entry : due) {
    if (alive.expired()) co_return;
    if (context_.sdkWallet() != wallet) break;  // locked or another node meanwhile
    std::optional<bool> known = co_await services_.knowsTransaction(entry.id);
    if (alive.expired()) co_return;
    if (context_.sdkWallet() != wallet) break;
    switch (sendStanding(known, entry.spends, *unspent)) {
      case SendStanding::LostToConflict:
        // A lagging explorer can miss a transaction just accepted: only a
        // second check in a row tells.
        if (lostOnce_.insert(entry.id).second) break;
        if (log_.markNotConfirmed(entry.id, true)) {
          changed = true;
          context_.log("[wallet] transaction " + entry.id + " lost to a conflicting spend");
        }
        break;
      case SendStanding::OnChain:
        lostOnce_.erase(entry.id);
        if (log_.markNotConfirmed(entry.id, false)) {
          changed = true;
          context_.log("[wallet] transaction " + entry.id + " is on the chain again");
        }
        break;
      case SendStanding::Waiting:
        lostOnce_.erase(entry.id);
        break;
      case SendStanding::Unknown:
        break;
    }
  }
  recheckingSends_ = false;
  if (changed) context_.changed();
}

}  // namespace tavro::engine
