#include "devnet/held_answers.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tavro::devnet {
namespace asio = boost::asio;

bool HeldAnswers::takeOne() {
  if (toHold_ == 0) return false;
  --toHold_;
  return true;
}

asio::awaitable<std::optional<sdk::Bytes>> HeldAnswers::hold(sdk::Bytes answer) {
  auto held = std::make_shared<Held>(co_await asio::this_coro::executor);
  held->gate.expires_at(asio::steady_timer::time_point::max());
  held_.push_back(held);
  co_await held->gate.async_wait(asio::as_tuple(asio::use_awaitable));
  // release() has taken it off the list; a wait ended otherwise (the
  // service stopping) loses the answer.
  held_.remove(held);
  if (!held->send) co_return std::nullopt;
  co_return answer;
}

size_t HeldAnswers::release(bool send) {
  std::list<std::shared_ptr<Held>> going;
  going.swap(held_);
  for (const auto& held : going) {
    held->send = send;
    held->gate.cancel();
  }
  return going.size();
}

}  // namespace tavro::devnet
