// One background thread for the chat's heavy steps (sealing and opening the
// conversation store), so the event thread never waits on them. Work posted
// here must not touch session or engine state; results go back to the
// event thread (chat_store_worker.h does both).
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <thread>

namespace tavro::chat {

class ChatWorker {
 public:
  ChatWorker();
  ~ChatWorker();  // finishes the work already posted, then joins
  ChatWorker(const ChatWorker&) = delete;
  ChatWorker& operator=(const ChatWorker&) = delete;

  boost::asio::any_io_executor executor() { return io_.get_executor(); }

 private:
  boost::asio::io_context io_{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::thread thread_;
};

}  // namespace tavro::chat
