/*
 * Waiters park on a timer that never expires, and complete() cancels it to wake all of them at
 * once.
 */
#include "engine/support/shared_completion.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tavro::engine {

SharedCompletion::SharedCompletion(const boost::asio::any_io_executor& executor) : signal_(executor) {
  signal_.expires_at(boost::asio::steady_timer::time_point::max());
}

void SharedCompletion::complete(std::exception_ptr error) {
  if (done_) return;
  done_ = true;
  error_ = error;
  signal_.cancel();
}

boost::asio::awaitable<void> SharedCompletion::wait() {
  // Any wakeup while done_ is still false just waits again, so the cancellation error is ignored.
  while (!done_) {
    boost::system::error_code ignored;
    co_await signal_.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
  }
  if (error_) std::rethrow_exception(error_);
}

}  // namespace tavro::engine
