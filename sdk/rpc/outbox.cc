/*
 * Writes queued frames to one transport strictly one at a time and in order. send() and
 * closeAfterQueued() add work, and they start the drain() coroutine only when none is running. A
 * failed write stops the outbox, discards the rest and reports the error once. A requested close
 * frame goes out only after the queue is empty.
 */
#include "sdk/rpc/outbox.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

namespace tavro::sdk::rpc {

Outbox::Outbox(std::shared_ptr<Transport> transport, std::function<void(boost::system::error_code)> onFailure)
    : transport_(std::move(transport)), onFailure_(std::move(onFailure)) {}

void Outbox::send(Bytes frame) {
  if (stopped_ || close_) return;
  queue_.push_back(std::move(frame));
  if (!draining_) {
    draining_ = true;
    // draining_ stays true until drain() returns, so later sends only append to the queue that the
    // running drain is consuming. drain() calls shared_from_this(), so the Outbox must be owned by
    // a shared_ptr.
    boost::asio::co_spawn(transport_->executor(), drain(), boost::asio::detached);
  }
}

void Outbox::closeAfterQueued(uint16_t code, std::string reason) {
  if (stopped_ || close_) return;
  close_.emplace(code, std::move(reason));
  if (!draining_) {
    draining_ = true;
    boost::asio::co_spawn(transport_->executor(), drain(), boost::asio::detached);
  }
}

void Outbox::stop() {
  stopped_ = true;
  queue_.clear();
}

boost::asio::awaitable<void> Outbox::drain() {
  auto self = shared_from_this();
  while (!stopped_ && !queue_.empty()) {
    Bytes frame = std::move(queue_.front());
    queue_.pop_front();
    auto ec = co_await transport_->write(frame);
    if (ec) {
      stopped_ = true;
      queue_.clear();
      if (onFailure_) onFailure_(ec);
      break;
    }
  }
  // If a write failed, stopped_ is already set here, so no close frame is attempted on the broken
  // transport.
  if (!stopped_ && close_) {
    stopped_ = true;
    co_await transport_->close(close_->first, close_->second);
  }
  draining_ = false;
}

}  // namespace tavro::sdk::rpc
