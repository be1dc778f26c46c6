// A timer that runs one action after a delay, unless it is armed again or
// cancelled first. Used on one executor's thread only.
//
// The action never runs after cancel(), after a newer arm() or after the
// timer is destroyed, even when the wait had already run out and its
// completion was queued: so it may touch the timer's owner freely.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace tavro::engine {

class OneShotTimer {
 public:
  explicit OneShotTimer(boost::asio::any_io_executor executor) : executor_(std::move(executor)) {}
  ~OneShotTimer() { cancel(); }
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;

  // Runs `action` once `delay` has passed; an earlier arming is dropped.
  void arm(std::chrono::milliseconds delay, std::function<void()> action);
  // Drops the armed action, if any.
  void cancel();
  bool armed() const { return timer_ != nullptr; }

 private:
  boost::asio::any_io_executor executor_;
  std::unique_ptr<boost::asio::steady_timer> timer_;
  // Alive while the current arming counts; the completion holds it weakly.
  std::shared_ptr<bool> current_;
};

}  // namespace tavro::engine
