// The named stages of every transaction the engine makes ("build", "fee",
// "sign", "submit"): a failure inside a stage reaches the user as
// "[{name}] {message}", so they can tell a refused signature from a node
// that did not answer. The failure keeps its kind (a library's own failure
// counts as Failed: its text is shown only with the stage's label).
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "engine/support/engine_error.h"
#include "engine/support/with_timeout.h"

namespace tavro::engine {

// Time allowed for an asynchronous stage unless the caller gives one.
inline constexpr std::chrono::milliseconds kDefaultStageTimeout{20000};

// "[{name}] {message}".
std::string stageMessage(const std::string& name, const std::string& message);

// The kind a failure keeps inside a stage: its own, Failed for a library's.
inline ErrorKind stagedKind(const std::exception& failure) {
  ErrorKind kind = kindOf(failure);
  return kind == ErrorKind::Internal ? ErrorKind::Failed : kind;
}

// Runs `operation()` and returns its result; any failure is rethrown as an
// EngineError with the stage's prefix.
template <typename Operation>
auto stageSync(const std::string& name, Operation&& operation) -> decltype(operation()) {
  try {
    return std::forward<Operation>(operation)();
  } catch (const std::exception& failure) {
    throw EngineError(stagedKind(failure), stageMessage(name, failure.what()));
  }
}

// Awaits `operation` raced against `ms` (labelled with the stage name, so a
// slow node reads "[submit] timeout after 60000ms (submit)"); any failure is
// rethrown with the stage's prefix. The operation must own what it touches:
// it keeps running after a time-out (see withTimeout).
template <typename T>
boost::asio::awaitable<T> stage(std::string name, boost::asio::awaitable<T> operation,
                                std::chrono::milliseconds ms = kDefaultStageTimeout) {
  std::string failure;
  ErrorKind kind = ErrorKind::Failed;
  try {
    co_return co_await withTimeout(std::move(operation), ms, name);
  } catch (const std::exception& error) {
    failure = error.what();
    kind = stagedKind(error);
  }
  throw EngineError(kind, stageMessage(name, failure));
}

}  // namespace tavro::engine
