// Polling for the answers of the view's pending messages: a pass at once and
// then one every interval while any message is pending. A pass asks the
// explorer for each pending message's results and settles it as
// judgeResults says (answer_poll.h). What a pass needs beyond the view is
// behind PendingAnswerSteps. Used on the view's executor only.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "chat/chat_engine.h"
#include "chat/chat_explorer.h"
#include "chat/chat_view.h"

namespace tavro::chat {

// What a poll pass asks of its owner.
class PendingAnswerSteps {
 public:
  virtual ~PendingAnswerSteps() = default;
  // The chat key that opens the answers; no pass runs without one.
  virtual const std::optional<ChatIdentity>& key() const = 0;
  // Bumped by every change of the chat key: a pass of an earlier key ends.
  virtual uint64_t keyEpoch() const = 0;
  // The explorer to ask.
  virtual std::shared_ptr<ChatExplorer> explorer() const = 0;
  // Ids of requests found lost to a conflicting spend.
  virtual std::set<std::string> lostRequests() const = 0;
  // The view changed (the tick): push it.
  virtual void viewChanged() = 0;
  // A message settled: save the list and push it.
  virtual void listChanged() = 0;
};

class PendingAnswerPoll {
 public:
  // `view` and `steps` must outlive the poll.
  PendingAnswerPoll(boost::asio::any_io_executor executor, ChatView& view, PendingAnswerSteps& steps,
                    std::chrono::milliseconds interval, std::function<int64_t()> nowMs);

  // Starts polling unless it runs already, the view is closed, there is no
  // chat key or nothing is pending.
  void ensure();
  // Stops polling; a pass in flight ends at its next wait.
  void stop();
  // One pass, as the loop runs it.
  boost::asio::awaitable<void> pass();

 private:
  boost::asio::awaitable<void> run(uint64_t openEpoch);

  boost::asio::any_io_executor executor_;
  ChatView& view_;
  PendingAnswerSteps& steps_;
  std::chrono::milliseconds interval_;
  std::function<int64_t()> nowMs_;
  boost::asio::steady_timer timer_;
  bool running_ = false;
};

}  // namespace tavro::chat
