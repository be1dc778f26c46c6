// The write side of one RPC connection: frames queued by any number of
// callers go out one at a time, in order, as the WebSocket requires.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sdk/rpc/transport.h"
#include "sdk/types.h"

namespace tavro::sdk::rpc {

class Outbox : public std::enable_shared_from_this<Outbox> {
 public:
  // `onFailure` runs once when a write fails (the connection is unusable).
  Outbox(std::shared_ptr<Transport> transport, std::function<void(boost::system::error_code)> onFailure);

  // Queues one message. Ignored after a failure or a close.
  void send(Bytes frame);
  // Sends what is queued, then a close frame with `code` and `reason`.
  void closeAfterQueued(uint16_t code, std::string reason);
  // Forgets what is queued and sends nothing more.
  void stop();

 private:
  boost::asio::awaitable<void> drain();

  std::shared_ptr<Transport> transport_;
  std::function<void(boost::system::error_code)> onFailure_;
  std::deque<Bytes> queue_;
  std::optional<std::pair<uint16_t, std::string>> close_;
  bool draining_ = false;
  bool stopped_ = false;
};

}  // namespace tavro::sdk::rpc
