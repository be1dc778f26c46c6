/*
 * Runs one wallet connect with a shared flag raised around it.
 */
#include "engine/node/reconnector.h"

#include <exception>

namespace tavro::engine {
namespace {

boost::asio::awaitable<void> reconnect(std::shared_ptr<bool> running, std::shared_ptr<sdk::Wallet> wallet) {
  *running = true;
  std::exception_ptr failure;
  try {
    co_await wallet->connect(true);
  } catch (...) {
    failure = std::current_exception();
  }
  *running = false;
  // The flag is cleared before the failure is rethrown, so a failed attempt never leaves running()
  // true.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

boost::asio::awaitable<void> Reconnector::attempt(std::shared_ptr<sdk::Wallet> wallet) {
  return reconnect(running_, std::move(wallet));
}

}  // namespace tavro::engine
