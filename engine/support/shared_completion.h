// One outcome that many coroutines on the same executor can wait for: a
// start-up in progress shared by every caller that asks for it meanwhile.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <exception>

namespace tavro::engine {

class SharedCompletion {
 public:
  explicit SharedCompletion(const boost::asio::any_io_executor& executor);

  // Records the outcome (null: success) and wakes every waiter. Only the
  // first call counts.
  void complete(std::exception_ptr error);

  bool done() const { return done_; }

  // Finishes when complete() has been called: returns on success, rethrows
  // the recorded failure otherwise.
  boost::asio::awaitable<void> wait();

 private:
  boost::asio::steady_timer signal_;  // never expires; cancelled on completion
  bool done_ = false;
  std::exception_ptr error_;
};

}  // namespace tavro::engine
