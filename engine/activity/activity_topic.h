// The activity topic: the stored list of outgoing transactions, the
// overview's lists while a screen watches them, and the rechecks of recent
// sends against a chain that may change under them. It owns the log, the
// overview's schedule and the recheck's progress; what it needs of the rest
// of the wallet is behind ActivityContext. Used on the engine thread only.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/activity/activity_log.h"
#include "engine/activity/activity_records.h"
#include "engine/activity/overview_refresh.h"
#include "engine/services/services_topic.h"
#include "engine/store/key_value_store.h"
#include "sdk/wallet.h"

namespace tavro::engine {

// What the activity needs of the rest of the wallet; the engine answers
// from its state at the moment of the call.
class ActivityContext {
 public:
  virtual ~ActivityContext() = default;
  // The SDK wallet of the current node; none before one is made.
  virtual std::shared_ptr<sdk::Wallet> sdkWallet() const = 0;
  // Whether a wallet is open.
  virtual bool isOpen() const = 0;
  virtual std::optional<std::string> receiveAddress() const = 0;
  // Texts that change when the open wallet or its receive address changes,
  // and when its balance changes.
  virtual std::string walletKey() const = 0;
  virtual std::string balanceKey() const = 0;
  // The addresses whose coins are read and spent now.
  virtual std::vector<std::string> activeAddresses() const = 0;
  // outpointKey of every unspent coin of `addresses`; throws when the node
  // cannot tell.
  virtual boost::asio::awaitable<std::set<std::string>> unspentOutpoints(std::vector<std::string> addresses) = 0;
  // Starts the balance and wallet-total refreshes; never fails.
  virtual void refreshBalances() = 0;
  // Adds a change listener; the returned function removes it.
  virtual std::function<void()> subscribe(std::function<void()> listener) = 0;
  // Tells the watchers that the activity changed.
  virtual void changed() = 0;
  virtual void log(const std::string& line) = 0;
};

class ActivityTopic {
 public:
  static constexpr std::chrono::milliseconds kOverviewRefreshInterval{15000};
  static constexpr std::chrono::milliseconds kOverviewBusyDelay{250};
  static constexpr size_t kSendsRecheckedAtOnce = 12;

  // Rechecks run at most once per `recheckInterval` and look back
  // `watchWindow`.
  ActivityTopic(boost::asio::any_io_executor executor, KeyValueStore& store, ServicesTopic& services,
                ActivityContext& context, std::chrono::milliseconds recheckInterval,
                std::chrono::milliseconds watchWindow);
  ~ActivityTopic();
  ActivityTopic(const ActivityTopic&) = delete;
  ActivityTopic& operator=(const ActivityTopic&) = delete;

  // The stored outgoing list (activity_log.h), newest first.
  std::vector<ActivityEntry> readLocalActivity() const { return log_.read(); }
  // The log itself, for the spends that record and settle their entries.
  ActivityLog& log() { return log_; }
  // The newest `limit` entries of the active receive address (all
  // addresses when none); empty without a wallet or open account.
  boost::asio::awaitable<std::vector<ActivityEntry>> history(size_t limit);
  // Incoming transfers of the active receive address from the explorer,
  // highest DAA score first; empty without a wallet or address. Throws
  // kExplorerUnreachable when the explorer gives no usable answer.
  boost::asio::awaitable<std::vector<ReceivedEntry>> receivedEntries(size_t limit);

  // A screen shows the overview: its sent and received lists are refreshed
  // now, every 15 s, when the wallet or its receive address changes (afresh)
  // and when the balance changes (silently), until unwatchOverview().
  void watchOverview();
  void unwatchOverview();
  // The overview's "Refresh": a visible refresh now, while watched.
  void refreshOverview() { overview_.refresh(true); }
  const OverviewLists& overviewLists() const { return overview_.lists(); }

  // Checks the sends of the last watch window (kSendsRecheckedAtOnce a
  // pass, in turn) against the wallet's coins on the node, then the
  // explorer (send_standing.h): one that lost to a conflicting spend on two
  // checks in a row is marked not confirmed, one the explorer lists again
  // is cleared. One pass at a time, at most once per recheck interval;
  // never fails. Run by the status poll.
  boost::asio::awaitable<void> recheckRecentSends();

 private:
  class OverviewSteps;

  ServicesTopic& services_;
  ActivityContext& context_;
  std::chrono::milliseconds recheckInterval_;
  std::chrono::milliseconds watchWindow_;
  ActivityLog log_;
  std::unique_ptr<OverviewSteps> overviewSteps_;
  OverviewRefresh overview_;
  // While watched: removes the change listener that follows the wallet and
  // balance for overview_, and the keys it last saw.
  std::function<void()> overviewWatch_;
  std::string overviewWalletKey_;
  std::string overviewBalanceKey_;
  // recheckRecentSends: whether a pass runs, when the last began, the last
  // send it checked (the next pass goes on from there), and the sends one
  // check found lost (a second check in a row marks them).
  bool recheckingSends_ = false;
  std::optional<std::chrono::steady_clock::time_point> lastSendRecheck_;
  std::optional<std::string> lastRechecked_;
  std::set<std::string> lostOnce_;
  // Expires with the topic: coroutines check it after every wait.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavro::engine
