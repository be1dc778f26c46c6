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
    return answer(holdAnswers ? &gate : nullptr, questions);
  }
  boost::asio::awaitable<void> nodeAnswered(sdk::GetServerInfoResponse info) override {
    EXPECT_EQ(info.virtualDaaScore, static_cast<uint64_t>(answers + 1)) << "answers arrive in order";
    ++answers;
    co_return;
  }
  void nodeStalled() override { ++stalls; }

 private:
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

TEST(NodeStatusPoll, AsksEveryIntervalAndStopsAskingWhenStopped) {
  boost::asio::io_context io;
  ScriptedPollSteps steps(io);
  NodeStatusPoll poll(io.get_executor(), steps, 10ms, 1s);
  poll.start();
  EXPECT_TRUE(poll.running());
  runUntil(io, [&] { return steps.answers >= 3; });
  poll.stop();
  EXPECT_FALSE(poll.running());
  const int asked = steps.questions;
  io.run_for(60ms);
  EXPECT_EQ(steps.questions, asked);
  EXPECT_EQ(steps.answers, asked);
  EXPECT_EQ(steps.stalls, 0);
}

TEST(NodeStatusPoll, AQuestionThatRunsOutIsAStallAndDoesNotHoldTheNextTick) {
  boost::asio::io_context io;
  ScriptedPollSteps steps(io);
  steps.holdAnswers = true;
  NodeStatusPoll poll(io.get_executor(), steps, 10ms, 40ms);
  poll.start();
  runUntil(io, [&] { return steps.stalls >= 2; });
  EXPECT_GT(steps.questions, steps.stalls) << "later ticks asked while earlier ones waited";
  steps.gate.open();  // late answers of ticks that ran out are dropped
  poll.stop();
  io.run_for(30ms);
  EXPECT_EQ(steps.answers, 0);
}

TEST(NodeStatusPoll, StoppingOrDestroyingDropsTheAnswersOfTicksInFlight) {
  for (bool destroy : {false, true}) {
    boost::asio::io_context io;
    ScriptedPollSteps steps(io);
    steps.holdAnswers = true;
    auto poll = std::make_unique<NodeStatusPoll>(io.get_executor(), steps, 1s, 1s);
    poll->start();
    runUntil(io, [&] { return steps.questions == 1; });
    if (destroy) {
      poll.reset();
    } else {
      poll->stop();
    }
    steps.gate.open();
    io.run_for(50ms);
    EXPECT_EQ(steps.answers, 0) << (destroy ? "destroyed" : "stopped");
    EXPECT_EQ(steps.stalls, 0) << (destroy ? "destroyed" : "stopped");
  }
}

TEST(NodeStatusPoll, ATickWithNothingToAskOnEndsQuietly) {
  boost::asio::io_context io;
  ScriptedPollSteps steps(io);
  steps.connectionUp = false;
  NodeStatusPoll poll(io.get_executor(), steps, 10ms, 1s);
  poll.start();
  runUntil(io, [&] { return steps.connectChecks >= 3; });
  poll.stop();
  EXPECT_EQ(steps.questions, 0);
  EXPECT_EQ(steps.stalls, 0);
}

}  // namespace
}  // namespace tavro::engine
