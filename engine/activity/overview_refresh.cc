/*
 * Runs the overview's refresh schedule. restart clears the lists and arms a repeating timer. Each
 * refresh starts the balance reads, then run fetches sent history and received entries and stores
 * only lists that differ, and finish settles the loading, error and busy flags. restart and stop
 * bump a generation counter, and alive_ is held only weakly, so a coroutine that resumes after
 * either drops its answer. running_ counts refreshes of the current generation: a silent refresh
 * is skipped while one runs, and loading clears only when the last one finishes.
 */
#include "engine/activity/overview_refresh.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "engine/support/engine_error.h"

namespace tavro::engine {

namespace asio = boost::asio;

namespace {

constexpr char kActivityUnreadable[] = "Could not load activity.";

}  // namespace

OverviewRefresh::OverviewRefresh(asio::any_io_executor executor, OverviewRefreshSteps& steps,
                                 std::chrono::milliseconds interval, std::chrono::milliseconds busyDelay)
    : executor_(executor), steps_(steps), interval_(interval), busyDelay_(busyDelay), repeat_(executor), busy_(executor) {}

void OverviewRefresh::restart() {
  stop();
  // The revision carries over the reset and still moves forward, so a screen holding the old
  // number sees the emptied lists as new.
  const uint64_t revision = lists_.revision;
  lists_ = OverviewLists{};
  lists_.revision = revision + 1;
  // Arming first makes running() true, which refresh requires before it starts anything.
  armRepeat();
  steps_.changed();
  refresh(true);
}

void OverviewRefresh::stop() {
  ++generation_;
  running_ = 0;
  repeat_.cancel();
  busy_.cancel();
  if (lists_.loading) {
    lists_.loading = false;
    steps_.changed();
  }
}

void OverviewRefresh::armRepeat() {
  repeat_.arm(interval_, [this] {
    // The timer is one-shot, so it is re-armed on every firing to keep the schedule going.
    armRepeat();
    refresh(false);
  });
}

void OverviewRefresh::refresh(bool visible) {
  if (!running() || !steps_.isOpen()) return;
  if (!visible && running_ > 0) return;
  ++running_;
  if (visible) {
    if (!lists_.loadedOnce) {
      lists_.loading = true;
      steps_.changed();
    } else {
      busy_.arm(busyDelay_, [this] { showBusy(); });
    }
  }
  steps_.refreshBalances();
  asio::co_spawn(executor_, run(generation_), asio::detached);
}

void OverviewRefresh::showBusy() {
  if (running_ == 0 || lists_.loading) return;
  lists_.loading = true;
  steps_.changed();
}

asio::awaitable<void> OverviewRefresh::run(uint64_t generation) {
  std::weak_ptr<bool> alive = alive_;
  // The schedule may be gone, restarted or stopped after any wait.
  auto current = [&] { return !alive.expired() && generation == generation_; };
  std::optional<std::string> error;
  try {
    std::vector<ActivityEntry> sent = co_await steps_.history(kSentLimit);
    if (!current()) co_return;
    if (sent != lists_.sent) {
      lists_.sent = std::move(sent);
      ++lists_.revision;
    }
    std::vector<ReceivedEntry> received = co_await steps_.receivedEntries();
    if (!current()) co_return;
    if (received != lists_.received) {
      lists_.received = std::move(received);
      ++lists_.revision;
    }
  } catch (const std::exception& failure) {
    if (!current()) co_return;
    const std::string message = failure.what();
    // An internal error or an empty message shows the fixed text; any other failure shows its own
    // message.
    error = kindOf(failure) == ErrorKind::Internal || message.empty() ? kActivityUnreadable : message;
  }
  finish(std::move(error));
}

void OverviewRefresh::finish(std::optional<std::string> error) {
  --running_;
  if (running_ == 0) {
    busy_.cancel();
    lists_.loading = false;
  }
  lists_.error = std::move(error);
  lists_.loadedOnce = true;
  steps_.changed();
}

}  // namespace tavro::engine
