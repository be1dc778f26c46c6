/*
 * Runs OneShotTimer on one io_context. It shows that a new arm replaces any pending one, and that
 * cancel or destruction stops an action even after its wait has already run out.
 */
#include "engine/support/one_shot_timer.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <thread>

namespace tavro::engine {
namespace {

using namespace std::chrono_literals;

TEST(OneShotTimer, RunsTheLatestArmingOnceAfterItsDelay) {
  boost::asio::io_context io;
  OneShotTimer timer(io.get_executor());
  std::vector<std::string> ran;
  timer.arm(1ms, [&] { ran.push_back("first"); });
  timer.arm(20ms, [&] { ran.push_back("second"); });
  // By 10ms the first arming would already have fired if the second had not replaced it.
  io.run_for(10ms);
  EXPECT_TRUE(ran.empty());
  io.run();
  EXPECT_EQ(ran, std::vector<std::string>{"second"});
}

TEST(OneShotTimer, CancelDropsAnActionWhoseWaitHadAlreadyRunOut) {
  boost::asio::io_context io;
  OneShotTimer canceller(io.get_executor());
  auto cancelled = std::make_unique<OneShotTimer>(io.get_executor());
  auto destroyed = std::make_unique<OneShotTimer>(io.get_executor());
  bool cancelledRan = false;
  bool destroyedRan = false;
  // All three run out in the same pass, so the other two completions are
  // already queued when the first action drops them.
  canceller.arm(1ms, [&] {
    cancelled->cancel();
    destroyed.reset();
  });
  cancelled->arm(1ms, [&] { cancelledRan = true; });
  destroyed->arm(1ms, [&] { destroyedRan = true; });
  // The sleep lets all three 1ms waits run out before run starts.
  std::this_thread::sleep_for(5ms);
  io.run();
  EXPECT_FALSE(cancelledRan);
  EXPECT_FALSE(destroyedRan);
  // Cancel also leaves the timer unarmed.
  EXPECT_FALSE(cancelled->armed());
}

}  // namespace
}  // namespace tavro::engine
