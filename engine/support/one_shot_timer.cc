/*
 * Each arming gets a fresh timer, and a weak flag guards the completion against running stale.
 */
#include "engine/support/one_shot_timer.h"

namespace tavro::engine {

void OneShotTimer::arm(std::chrono::milliseconds delay, std::function<void()> action) {
  cancel();
  current_ = std::make_shared<bool>(true);
  timer_ = std::make_unique<boost::asio::steady_timer>(executor_, delay);
  timer_->async_wait([counts = std::weak_ptr<bool>(current_), action = std::move(action)](
                         const boost::system::error_code& error) {
    // The error covers a wait cancelled in time; an expired flag covers a completion queued before
    // cancel() or arm() ran again.
    if (error || counts.expired()) return;
    action();
  });
}

void OneShotTimer::cancel() {
  current_.reset();
  if (!timer_) return;
  timer_->cancel();
  timer_.reset();
}

}  // namespace tavro::engine
