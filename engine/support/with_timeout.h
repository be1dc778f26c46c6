// Races an asynchronous operation against a timer.
//
// The operation runs as its own coroutine and is never cancelled: when the
// timer wins, the caller fails with "timeout after {ms}ms ({label})" (kind
// Timeout) at once
// while the operation keeps running and its late outcome is dropped. So the
// operation must own everything it touches (take its arguments by value,
// hold shared_ptrs to its sockets), because it may outlive the caller.
#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/redirect_error.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/support/engine_error.h"

namespace tavro::engine {

std::string timeoutMessage(std::chrono::milliseconds ms, const std::string& label);

namespace detail {

template <typename T>
struct TimeoutRace {
  explicit TimeoutRace(const boost::asio::any_io_executor& executor) : timer(executor) {}
  bool done = false;                // the winner has been decided
  bool operationFinished = false;
  std::exception_ptr error;
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
  boost::asio::steady_timer timer;  // the deadline; cancelled to wake the caller early
};

}  // namespace detail

// Runs `operation` on the caller's executor; T must be void or default
// constructible (a coroutine's completion carries a T even on failure).
template <typename T>
boost::asio::awaitable<T> withTimeout(boost::asio::awaitable<T> operation, std::chrono::milliseconds ms,
                                      std::string label) {
  auto executor = co_await boost::asio::this_coro::executor;
  auto race = std::make_shared<detail::TimeoutRace<T>>(executor);
  race->timer.expires_after(ms);

  auto finish = [race](std::exception_ptr error) {
    if (race->done) return;  // the time-out already won; drop the late outcome
    race->operationFinished = true;
    race->error = error;
    race->timer.cancel();
  };
  if constexpr (std::is_void_v<T>) {
    boost::asio::co_spawn(executor, std::move(operation), [finish](std::exception_ptr error) { finish(error); });
  } else {
    boost::asio::co_spawn(executor, std::move(operation), [race, finish](std::exception_ptr error, T value) {
      if (!race->done && !error) race->value.emplace(std::move(value));
      finish(error);
    });
  }

  if (!race->operationFinished) {
    boost::system::error_code ignored;
    co_await race->timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
  }
  race->done = true;
  if (!race->operationFinished) throw EngineError(ErrorKind::Timeout, timeoutMessage(ms, label));
  if (race->error) std::rethrow_exception(race->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*race->value);
}

}  // namespace tavro::engine
