// Answers to submitted transactions held back on purpose, so that a test can
// choose the moment a wallet learns (or never learns) what the node did with
// its submission: the node takes the transaction in at once, and the answer
// waits until released, sent as it was or lost with its connection.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>

#include "sdk/types.h"

namespace tavro::devnet {

class HeldAnswers {
 public:
  // The answers to the next `count` submissions will be held (replaces an
  // earlier count not yet used).
  void holdNext(uint32_t count) { toHold_ = count; }
  // True once per submission while the count lasts: the caller holds that
  // answer.
  bool takeOne();

  // Waits until released; the answer to send, or nothing when the answer is
  // to be lost (the caller closes the connection).
  boost::asio::awaitable<std::optional<sdk::Bytes>> hold(sdk::Bytes answer);

  // Lets every held answer go, sent (`send`) or lost; answers how many. The
  // count of answers still to hold is not changed.
  size_t release(bool send);

  size_t heldCount() const { return held_.size(); }
  uint32_t toHold() const { return toHold_; }

 private:
  struct Held {
    explicit Held(boost::asio::any_io_executor executor) : gate(executor) {}
    boost::asio::steady_timer gate;
    bool send = false;
  };

  uint32_t toHold_ = 0;
  std::list<std::shared_ptr<Held>> held_;
};

}  // namespace tavro::devnet
