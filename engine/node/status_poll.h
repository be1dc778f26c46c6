// The status poll: asks the node for its server info now and then every
// interval, so the wallet follows the node's sync state, DAA score and
// connection. What a tick does with the node is behind StatusPollSteps.
//
// Ticks do not wait for each other: a slow answer never delays the next
// question. A tick whose question runs out (answerTimeout) reports the node
// as stalled; any other failed tick changes nothing and the next one asks
// again. Used on one executor's thread only.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <memory>

#include "sdk/rpc/messages.h"

namespace tavro::engine {

// What a poll tick asks of its owner.
class StatusPollSteps {
 public:
  virtual ~StatusPollSteps() = default;
  // Whether there is a connection to ask on, bringing a dropped one back
  // first. False ends the tick quietly (nothing to poll, or a reconnection
  // is already under way); a failed reconnection throws.
  virtual boost::asio::awaitable<bool> connectIfDropped() = 0;
  // The node's server info. It may outlive the tick that asked (see
  // with_timeout.h), so it owns everything it touches.
  virtual boost::asio::awaitable<sdk::GetServerInfoResponse> serverInfo() = 0;
  // The node answered the current poll.
  virtual boost::asio::awaitable<void> nodeAnswered(sdk::GetServerInfoResponse info) = 0;
  // The node let a question of the current poll run out.
  virtual void nodeStalled() = 0;
};

class NodeStatusPoll {
 public:
  NodeStatusPoll(boost::asio::any_io_executor executor, StatusPollSteps& steps, std::chrono::milliseconds interval,
                 std::chrono::milliseconds answerTimeout);
  ~NodeStatusPoll();
  NodeStatusPoll(const NodeStatusPoll&) = delete;
  NodeStatusPoll& operator=(const NodeStatusPoll&) = delete;

  // (Re)starts the poll: a tick now, then one every interval.
  void start();
  // Stops it; answers of ticks still in flight are dropped, so no step is
  // called for them.
  void stop();
  bool running() const { return timer_ != nullptr; }

 private:
  boost::asio::awaitable<void> run(uint64_t generation);
  boost::asio::awaitable<void> tick(uint64_t generation);

  boost::asio::any_io_executor executor_;
  StatusPollSteps& steps_;
  std::chrono::milliseconds interval_;
  std::chrono::milliseconds answerTimeout_;
  std::unique_ptr<boost::asio::steady_timer> timer_;
  uint64_t generation_ = 0;  // bumped by every start and stop: older ticks are stale
  // Expires with the poll: its coroutines check it after every wait.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavro::engine
