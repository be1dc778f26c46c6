/*
 * Runs the poll as a detached loop coroutine that spawns a detached tick every interval, so a slow
 * answer never holds up the loop. start and stop bump generation_; each coroutine keeps its
 * starting generation and a weak view of alive_, and after every wait it quits when either
 * changed, so a stopped, restarted or destroyed poll gets no late steps.
 */
#include "engine/node/status_poll.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "engine/support/engine_error.h"
#include "engine/support/with_timeout.h"

namespace tavro::engine {

namespace asio = boost::asio;

NodeStatusPoll::NodeStatusPoll(asio::any_io_executor executor, StatusPollSteps& steps,
                               std::chrono::milliseconds interval, std::chrono::milliseconds answerTimeout)
    : executor_(std::move(executor)), steps_(steps), interval_(interval), answerTimeout_(answerTimeout) {}

NodeStatusPoll::~NodeStatusPoll() { stop(); }

void NodeStatusPoll::start() {
  // stop() bumps generation_ and cancels any old timer, so the new loop's generation differs from
  // every earlier one.
  stop();
  timer_ = std::make_unique<asio::steady_timer>(executor_);
  asio::co_spawn(executor_, run(generation_), asio::detached);
}

void NodeStatusPoll::stop() {
  ++generation_;
  if (!timer_) return;
  // Cancelling wakes the loop with an error, which ends it before it can reach the released timer.
  timer_->cancel();
  timer_.reset();
}

asio::awaitable<void> NodeStatusPoll::run(uint64_t generation) {
  std::weak_ptr<bool> alive = alive_;
  while (true) {
    if (alive.expired() || generation != generation_ || !timer_) co_return;
    asio::co_spawn(executor_, tick(generation), asio::detached);
    timer_->expires_after(interval_);
    boost::system::error_code cancelled;
    co_await timer_->async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
    // The timer may be gone: check before touching the poll again.
    if (cancelled) co_return;
  }
}

asio::awaitable<void> NodeStatusPoll::tick(uint64_t generation) {
  std::weak_ptr<bool> alive = alive_;
  // The poll may be gone or restarted after any wait: check before use.
  auto current = [&] { return !alive.expired() && generation == generation_; };
  try {
    if (!co_await steps_.connectIfDropped()) co_return;
    if (!current()) co_return;
    sdk::GetServerInfoResponse info = co_await withTimeout(steps_.serverInfo(), answerTimeout_, "getServerInfo");
    if (!current()) co_return;
    co_await steps_.nodeAnswered(std::move(info));
  } catch (const std::exception& failure) {
    // Only a timeout of a still-current tick reports a stall; other failures are swallowed.
    if (kindOf(failure) == ErrorKind::Timeout && current()) steps_.nodeStalled();
  }
}

}  // namespace tavro::engine
