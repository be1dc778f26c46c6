/*
 * Drives withTimeout on an io_context. It races an awaitable against a deadline, and whichever
 * finishes first decides the result. A timeout throws an Error that names the delay and the label,
 * while the slower operation is left to run to its end.
 */
#include "engine/support/with_timeout.h"

#include <gtest/gtest.h>

#include "engine/engine_test_support.h"

namespace tavro::engine {
namespace {

using namespace std::chrono_literals;
using testing::Gate;
using testing::runToEnd;

struct Probe {
  bool finished = false;
};

// Holds the Probe by shared_ptr, so it can record that it finished even after withTimeout has
// already returned.
boost::asio::awaitable<int> slowOperation(Gate& gate, std::shared_ptr<Probe> probe) {
  co_await gate.wait();
  probe->finished = true;
  co_return 42;
}

TEST(WithTimeout, TimeoutWinsAndTheLateResultIsIgnoredWithoutCancelling) {
  boost::asio::io_context io;
  Gate gate(io);
  auto probe = std::make_shared<Probe>();
  auto outcome = boost::asio::co_spawn(io, withTimeout(slowOperation(gate, probe), 1ms, "getServerInfo"),
                                       boost::asio::use_future);
  while (outcome.wait_for(0s) != std::future_status::ready) io.run_one();
  // The run_one loop above stops at the first ready result, which leaves the gated operation
  // suspended.
  try {
    outcome.get();
    ADD_FAILURE() << "should time out";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "timeout after 1ms (getServerInfo)");
  }
  EXPECT_FALSE(probe->finished);

  gate.open();  // the operation was not cancelled: it still runs to its end
  io.run();
  EXPECT_TRUE(probe->finished);
}

TEST(WithTimeout, OperationThatFinishesFirstGivesItsResultOrFailure) {
  boost::asio::io_context io;
  auto value = []() -> boost::asio::awaitable<std::string> { co_return "answer"; };
  // 60 seconds is far longer than these immediate coroutines take, so the operation always
  // finishes first.
  EXPECT_EQ(runToEnd(io, withTimeout(value(), 60000ms, "label")), "answer");

  auto failing = []() -> boost::asio::awaitable<void> {
    throw Error("node refused");
    co_return;
  };
  try {
    runToEnd(io, withTimeout(failing(), 60000ms, "submit"));
    ADD_FAILURE() << "should pass the failure on";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "node refused");
  }
}

}  // namespace
}  // namespace tavro::engine
