// The overview's lists as the engine keeps them fresh.
#include "engine/activity/overview_refresh.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <deque>
#include <functional>

#include "engine/support/engine_error.h"

namespace tavro::engine {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

// Fixed field values, so two entries compare equal exactly when their ids match.
ActivityEntry sentEntry(const std::string& id) { return ActivityEntry{id, "outgoing", "out", 1, 1, std::nullopt}; }
ReceivedEntry receivedEntry(const std::string& txid) { return ReceivedEntry{txid, 5, 3, true}; }

// An engine whose reads wait until the test answers them, one by one.
class ScriptedSteps : public OverviewRefreshSteps {
 public:
  explicit ScriptedSteps(asio::io_context& io) : io_(io) {}

  // Returned by isOpen. A test sets it to false to act as a locked wallet.
  bool open = true;
  int balanceRefreshes = 0;

  bool isOpen() const override { return open; }
  void refreshBalances() override { ++balanceRefreshes; }
  // Checks the refresh always asks for kSentLimit sent entries, then parks until the test answers.
  asio::awaitable<std::vector<ActivityEntry>> history(size_t limit) override {
    EXPECT_EQ(limit, OverviewRefresh::kSentLimit);
    std::shared_ptr<Read> read = co_await waitFor("history");
    co_return read->sent;
  }
  asio::awaitable<std::vector<ReceivedEntry>> receivedEntries() override {
    std::shared_ptr<Read> read = co_await waitFor("received");
    co_return read->received;
  }
  // Forwards each change event to onChange, so Schedule can sample the lists at every change.
  void changed() override {
    if (onChange) onChange();
  }
  std::function<void()> onChange;

  // The reads now waiting, oldest first.
  std::vector<std::string> waiting() {
    // Runs ready work first, so reads that work has just started show up in the list.
    runReady();
    std::vector<std::string> ops;
    for (const auto& read : reads_) ops.push_back(read->op);
    return ops;
  }
  void answerHistory(std::vector<ActivityEntry> sent) { answer("history", [&](Read& r) { r.sent = std::move(sent); }); }
  void answerReceived(std::vector<ReceivedEntry> received) {
    answer("received", [&](Read& r) { r.received = std::move(received); });
  }
  // An empty message is passed on as it is. The refresh then shows its own default text, as the
  // failure test checks.
  void fail(const std::string& op, std::string message) {
    answer(op, [&](Read& r) { r.failure = std::move(message); });
  }
  void complete(std::vector<ActivityEntry> sent, std::vector<ReceivedEntry> received) {
    answerHistory(std::move(sent));
    answerReceived(std::move(received));
  }

 private:
  // One parked read. Its timer never expires, so only the cancel in answer wakes it.
  struct Read {
    std::string op;
    asio::steady_timer timer;
    std::vector<ActivityEntry> sent;
    std::vector<ReceivedEntry> received;
    std::optional<std::string> failure;
  };

  asio::awaitable<std::shared_ptr<Read>> waitFor(std::string op) {
    auto read = std::make_shared<Read>(Read{std::move(op), asio::steady_timer(io_, asio::steady_timer::time_point::max())});
    reads_.push_back(read);
    // redirect_error keeps the operation_aborted error from that cancel from being thrown as an
    // exception.
    boost::system::error_code answered;
    co_await read->timer.async_wait(asio::redirect_error(asio::use_awaitable, answered));
    // The failure surfaces only after the wait ends, as an EngineError of kind NotConnected.
    if (read->failure) throw EngineError(ErrorKind::NotConnected, *read->failure);
    co_return read;
  }

  // Answers the oldest waiting read of the given operation. The read is removed before it is
  // filled and woken, so waiting() no longer lists it. The final runReady lets the refresh act on
  // the answer. The ASSERT_NE only returns from this function; the calling test keeps running.
  template <typename Fill>
  void answer(const std::string& op, Fill fill) {
    runReady();
    auto it = std::find_if(reads_.begin(), reads_.end(), [&](const auto& read) { return read->op == op; });
    ASSERT_NE(it, reads_.end()) << "no " << op << " is waiting";
    std::shared_ptr<Read> read = *it;
    reads_.erase(it);
    fill(*read);
    read->timer.cancel();
    runReady();
  }

  // Runs what is ready, also after an earlier run found nothing to do.
  void runReady() {
    // poll returns at once after the context has run out of work unless restart is called first.
    io_.restart();
    io_.poll();
  }

  // Held by reference, so the steps must not outlive the io_context.
  asio::io_context& io_;
  std::deque<std::shared_ptr<Read>> reads_;
};

struct Schedule {
  // The default one-hour interval keeps the periodic refresh from firing during a test unless a
  // shorter one is given.
  explicit Schedule(std::chrono::milliseconds interval = 1h, std::chrono::milliseconds busyDelay = 300ms)
      : refresh(io.get_executor(), steps, interval, busyDelay) {
    // Counts only the change events that carry loading as true, so a busy state shown even once is
    // caught.
    steps.onChange = [this] { busyShown += refresh.lists().loading ? 1 : 0; };
  }
  // Declared before refresh, so io and steps are built before refresh's constructor uses them.
  asio::io_context io;
  ScriptedSteps steps{io};
  OverviewRefresh refresh;
  int busyShown = 0;  // change events that showed the lists busy
  const OverviewLists& lists() const { return refresh.lists(); }
  // Lets timers run for `time`.
  void pass(std::chrono::milliseconds time) {
    // run_for lets timers due within the given time fire, including the busy delay and the
    // interval.
    io.restart();
    io.run_for(time);
  }
};

TEST(OverviewRefresh, LoadsVisiblyAtOnceOnStartAndStartsTheBalanceReadsWithoutWaiting) {
  Schedule s;
  // restart shows loading at once and calls refreshBalances before any list read is answered.
  s.refresh.restart();
  EXPECT_TRUE(s.lists().loading);
  EXPECT_EQ(s.steps.balanceRefreshes, 1);
  s.steps.complete({sentEntry("s1")}, {receivedEntry("r1")});
  EXPECT_FALSE(s.lists().loading);
  EXPECT_TRUE(s.lists().loadedOnce);
  EXPECT_EQ(s.lists().error, std::nullopt);
  EXPECT_EQ(s.lists().received, std::vector{receivedEntry("r1")});
}

// Answered before the 300 ms delay, a repeat visible refresh never shows loading. Left unanswered
// past 400 ms, it does.
TEST(OverviewRefresh, ShowsARepeatVisibleRefreshAsBusyOnlyAfterTheDelay) {
  Schedule s;
  s.refresh.restart();
  s.steps.complete({}, {});
  const int shownBefore = s.busyShown;
  s.refresh.refresh(true);
  s.steps.complete({}, {});
  s.pass(400ms);
  EXPECT_EQ(s.busyShown, shownBefore) << "a quick refresh does not flash";
  EXPECT_FALSE(s.lists().loading);

  s.refresh.refresh(true);
  EXPECT_FALSE(s.lists().loading);
  s.pass(400ms);
  EXPECT_TRUE(s.lists().loading);
  s.steps.complete({}, {});
  EXPECT_FALSE(s.lists().loading);
}

// Identical lists leave the revision as it was. One more received entry raises it by exactly one.
TEST(OverviewRefresh, KeepsTheRevisionOfListsThatCameBackUnchanged) {
  Schedule s;
  s.refresh.restart();
  s.steps.complete({sentEntry("s1")}, {receivedEntry("r1")});
  const uint64_t loaded = s.lists().revision;
  s.refresh.refresh(false);
  s.steps.complete({sentEntry("s1")}, {receivedEntry("r1")});
  EXPECT_EQ(s.lists().revision, loaded);
  s.refresh.refresh(false);
  s.steps.complete({sentEntry("s1")}, {receivedEntry("r1"), receivedEntry("r2")});
  EXPECT_EQ(s.lists().revision, loaded + 1);
}

// History is answered and then received fails. The new sent list is kept, the old received list
// stays, loading ends and the error is shown. An empty failure message gives the default text, and
// the next success clears the error.
TEST(OverviewRefresh, ShowsAFailedReadKeepsWhatWasReadAndClearsTheErrorOnSuccess) {
  Schedule s;
  s.refresh.restart();
  s.steps.complete({sentEntry("s1")}, {receivedEntry("r1")});
  s.refresh.refresh(true);
  s.steps.answerHistory({sentEntry("s2"), sentEntry("s1")});
  s.steps.fail("received", "Explorer API unreachable — transaction history not updated.");
  EXPECT_EQ(s.lists().error, "Explorer API unreachable — transaction history not updated.");
  EXPECT_FALSE(s.lists().loading);
  EXPECT_EQ(s.lists().sent, (std::vector{sentEntry("s2"), sentEntry("s1")}));
  EXPECT_EQ(s.lists().received, std::vector{receivedEntry("r1")});

  s.refresh.refresh(false);
  s.steps.fail("history", "");
  EXPECT_EQ(s.lists().error, "Could not load activity.");
  s.refresh.refresh(false);
  s.steps.complete({}, {});
  EXPECT_EQ(s.lists().error, std::nullopt);
}

// A read waits for history and nothing for received, so received is only read after history
// answers. A silent refresh adds no read while one runs, but a visible one starts a second history
// read.
TEST(OverviewRefresh, SkipsASilentRefreshWhileOneRunsButNeverAVisibleOne) {
  Schedule s;
  s.refresh.restart();
  s.refresh.refresh(false);
  EXPECT_EQ(s.steps.waiting(), std::vector<std::string>{"history"});
  s.refresh.refresh(true);
  EXPECT_EQ(s.steps.waiting(), (std::vector<std::string>{"history", "history"}));
}

TEST(OverviewRefresh, RefreshesSilentlyEveryIntervalUntilStopped) {
  Schedule s(30ms);
  s.refresh.restart();
  s.steps.complete({}, {});
  EXPECT_TRUE(s.steps.waiting().empty());
  // With a 30 ms interval, a silent refresh is waiting after 60 ms.
  s.pass(60ms);
  EXPECT_EQ(s.steps.waiting(), std::vector<std::string>{"history"});
  s.steps.complete({}, {});
  // Once stopped, neither the timer nor a visible refresh starts a read.
  s.refresh.stop();
  EXPECT_FALSE(s.refresh.running());
  s.pass(100ms);
  EXPECT_TRUE(s.steps.waiting().empty());
  s.refresh.refresh(true);
  EXPECT_TRUE(s.steps.waiting().empty()) << "nothing while stopped";
}

TEST(OverviewRefresh, EmptiesTheListsForANewWalletAndDropsWhatTheOldOneStillAnswers) {
  Schedule s;
  s.refresh.restart();
  s.steps.complete({sentEntry("old")}, {receivedEntry("old")});
  // The visible refresh's history read is still waiting when restart starts a new one.
  // answerHistory picks the oldest, so "stale" comes from the old wallet and is dropped.
  s.refresh.refresh(true);
  s.refresh.restart();
  EXPECT_TRUE(s.lists().sent.empty());
  EXPECT_TRUE(s.lists().received.empty());
  EXPECT_TRUE(s.lists().loading);
  EXPECT_FALSE(s.lists().loadedOnce);
  s.steps.answerHistory({sentEntry("stale")});
  EXPECT_TRUE(s.lists().sent.empty());
  s.steps.complete({sentEntry("new")}, {});
  EXPECT_EQ(s.lists().sent, std::vector{sentEntry("new")});
  EXPECT_FALSE(s.lists().loading);
}

TEST(OverviewRefresh, ReadsNothingWhileTheWalletIsLocked) {
  Schedule s;
  // With the wallet locked, restart starts no reads, shows no loading and refreshes no balances.
  s.steps.open = false;
  s.refresh.restart();
  EXPECT_TRUE(s.steps.waiting().empty());
  EXPECT_FALSE(s.lists().loading);
  EXPECT_EQ(s.steps.balanceRefreshes, 0);
}

}  // namespace
}  // namespace tavro::engine
