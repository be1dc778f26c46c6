// The overview's sent and received lists, kept fresh by the engine while a
// screen watches them: a visible refresh when watching starts and whenever
// the wallet or its receive address changes, a silent one every interval and
// when the balance changes, and a visible one on request. What a refresh
// reads is behind OverviewRefreshSteps.
//
// A list that comes back unchanged keeps its revision, so a screen redraws
// nothing. A repeat visible refresh shows as busy only after busyDelay, so a
// quick one does not flash. Answers of a refresh started before the latest
// restart or stop are dropped: one wallet's history never lands on another's
// overview. Used on one executor's thread only.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/activity/activity_records.h"
#include "engine/support/one_shot_timer.h"

namespace tavro::engine {

struct OverviewLists {
  std::vector<ActivityEntry> sent;
  std::vector<ReceivedEntry> received;
  std::optional<std::string> error;  // why the last refresh failed
  bool loading = false;              // a visible refresh is running and shown busy
  bool loadedOnce = false;           // a refresh has finished since the last restart
  uint64_t revision = 0;             // bumped whenever `sent` or `received` changes
};

// What a refresh asks of its owner.
class OverviewRefreshSteps {
 public:
  virtual ~OverviewRefreshSteps() = default;
  virtual bool isOpen() const = 0;
  // Starts the balance and wallet-total refreshes and leaves them running;
  // never fails.
  virtual void refreshBalances() = 0;
  virtual boost::asio::awaitable<std::vector<ActivityEntry>> history(size_t limit) = 0;
  virtual boost::asio::awaitable<std::vector<ReceivedEntry>> receivedEntries() = 0;
  // The lists or their flags changed.
  virtual void changed() = 0;
};

class OverviewRefresh {
 public:
  static constexpr size_t kSentLimit = 50;

  OverviewRefresh(boost::asio::any_io_executor executor, OverviewRefreshSteps& steps,
                  std::chrono::milliseconds interval, std::chrono::milliseconds busyDelay);
  OverviewRefresh(const OverviewRefresh&) = delete;
  OverviewRefresh& operator=(const OverviewRefresh&) = delete;

  // Starts afresh for the wallet now open: empty lists, a visible refresh,
  // then a silent one every interval.
  void restart();
  // Ends the schedule; the lists stay as they are, answers on their way are
  // dropped.
  void stop();
  bool running() const { return repeat_.armed(); }
  // Starts a refresh without waiting for it. A visible one always runs; a
  // silent one only when none is running. Nothing while stopped or locked.
  void refresh(bool visible);

  const OverviewLists& lists() const { return lists_; }

 private:
  boost::asio::awaitable<void> run(uint64_t generation);
  void armRepeat();
  void showBusy();
  void finish(std::optional<std::string> error);

  boost::asio::any_io_executor executor_;
  OverviewRefreshSteps& steps_;
  std::chrono::milliseconds interval_;
  std::chrono::milliseconds busyDelay_;
  OverviewLists lists_;
  int running_ = 0;          // refreshes of the current generation under way
  uint64_t generation_ = 0;  // bumped by every restart and stop
  OneShotTimer repeat_;
  OneShotTimer busy_;
  // Expires with the schedule: its coroutines check it after every wait.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavro::engine
