/*
 * Tests NodeStatusPoll against scripted steps: each tick calls connectIfDropped, asks serverInfo
 * only when that returns true, and passes the answer to nodeAnswered, or calls nodeStalled when no
 * answer comes within the answer timeout. ScriptedPollSteps counts every step and can hold its
 * answers at a gate. PollRun builds and starts a poll on its own io_context, and runUntil turns
 * that context until a condition holds or ten seconds pass. The tests cover the interval, ticks
 * that run out of time without blocking later ones, and answers dropped after stop or destruction.
 */
#include "engine/node/status_poll.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "engine/engine_test_support.h"
#include "engine/support/engine_error.h"

namespace tavro::engine {
namespace {

using namespace std::chrono_literals;
using testing::Gate;

// A node the test scripts: it answers at once, or holds its answers until
// the gate opens.
class ScriptedPollSteps : public StatusPollSteps {
 public:
  // The gate is built on the poll's io_context, so held answers resume there when it opens.
  explicit ScriptedPollSteps(boost::asio::io_context& io) : gate(io) {}

  bool connectionUp = true;
  bool holdAnswers = false;
  Gate gate;
  int connectChecks = 0;
  int questions = 0;
  int answers = 0;
  int stalls = 0;

  boost::asio::awaitable<bool> connectIfDropped() override {
    ++connectChecks;
    co_return connectionUp;
  }
  boost::asio::awaitable<sdk::GetServerInfoResponse> serverInfo() override {
    ++questions;
    // The question's count goes with its answer as its DAA score, which lets nodeAnswered check
    // the order; the count rises when serverInfo is called, even if the answer is held.
    return answer(holdAnswers ? &gate : nullptr, questions);
  }
  boost::asio::awaitable<void> nodeAnswered(sdk::GetServerInfoResponse info) override {
    // The nth delivered answer must carry score n, so answers have to arrive in the order asked,
    // with none skipped.
    EXPECT_EQ(info.virtualDaaScore, static_cast<uint64_t>(answers + 1)) << "answers arrive in order";
    ++answers;
    co_return;
  }
  void nodeStalled() override { ++stalls; }

 private:
  // Gate and number are passed as arguments, so a held answer keeps them in its own coroutine
  // frame.
  static boost::asio::awaitable<sdk::GetServerInfoResponse> answer(Gate* gate, int number) {
    if (gate) co_await gate->wait();
    sdk::GetServerInfoResponse info;
    info.virtualDaaScore = static_cast<uint64_t>(number);
    co_return info;
  }
};

template <typename Done>
void runUntil(boost::asio::io_context& io, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < deadline) io.run_one_for(10ms);
  ASSERT_TRUE(done()) << "the poll did not get there";
}

// A poll over a scripted node, started at once.
struct PollRun {
  PollRun(std::chrono::milliseconds interval, std::chrono::milliseconds answerTimeout, bool holdAnswers = false)
      : poll(std::make_unique<NodeStatusPoll>(io.get_executor(), steps, interval, answerTimeout)) {
    // holdAnswers is set before start so the first tick already sees it.
    steps.holdAnswers = holdAnswers;
    poll->start();
  }
  boost::asio::io_context io;
  ScriptedPollSteps steps{io};
  std::unique_ptr<NodeStatusPoll> poll;
};

TEST(NodeStatusPoll, AsksEveryIntervalAndStopsAskingWhenStopped) {
  PollRun run(10ms, 1s);
  EXPECT_TRUE(run.poll->running());
  runUntil(run.io, [&] { return run.steps.answers >= 3; });
  run.poll->stop();
  EXPECT_FALSE(run.poll->running());
  const int asked = run.steps.questions;
  // 60ms is six intervals; no new question may be asked in that time, and every question asked
  // before stop must have been answered without a stall.
  run.io.run_for(60ms);
  EXPECT_EQ(run.steps.questions, asked);
  EXPECT_EQ(run.steps.answers, asked);
  EXPECT_EQ(run.steps.stalls, 0);
}

TEST(NodeStatusPoll, AQuestionThatRunsOutIsAStallAndDoesNotHoldTheNextTick) {
  // With a 40ms timeout over a 10ms interval, each held question runs out as a stall while later
  // ticks keep asking.
  PollRun run(10ms, 40ms, /*holdAnswers=*/true);
  runUntil(run.io, [&] { return run.steps.stalls >= 2; });
  EXPECT_GT(run.steps.questions, run.steps.stalls) << "later ticks asked while earlier ones waited";
  run.steps.gate.open();  // late answers of ticks that ran out are dropped
  run.poll->stop();
  run.io.run_for(30ms);
  EXPECT_EQ(run.steps.answers, 0);
}

TEST(NodeStatusPoll, StoppingOrDestroyingDropsTheAnswersOfTicksInFlight) {
  for (bool destroy : {false, true}) {
    // A one-second interval and timeout leave a single question in flight within the test, and
    // 50ms later it can neither have been answered nor have run out.
    PollRun run(1s, 1s, /*holdAnswers=*/true);
    runUntil(run.io, [&] { return run.steps.questions == 1; });
    if (destroy) {
      run.poll.reset();
    } else {
      run.poll->stop();
    }
    run.steps.gate.open();
    run.io.run_for(50ms);
    EXPECT_EQ(run.steps.answers, 0) << (destroy ? "destroyed" : "stopped");
    EXPECT_EQ(run.steps.stalls, 0) << (destroy ? "destroyed" : "stopped");
  }
}

TEST(NodeStatusPoll, ATickWithNothingToAskOnEndsQuietly) {
  PollRun run(10ms, 1s);
  // With the connection down each tick ends after connectIfDropped, so no question is asked and
  // nothing stalls.
  run.steps.connectionUp = false;
  runUntil(run.io, [&] { return run.steps.connectChecks >= 3; });
  run.poll->stop();
  EXPECT_EQ(run.steps.questions, 0);
  EXPECT_EQ(run.steps.stalls, 0);
}

}  // namespace
}  // namespace tavro::engine
