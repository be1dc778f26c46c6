/*
 * The work guard keeps the thread's run loop alive until destruction.
 */
#include "chat/chat_worker.h"

namespace tavro::chat {

ChatWorker::ChatWorker() : work_(boost::asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}

ChatWorker::~ChatWorker() {
  work_.reset();
  thread_.join();
}

}  // namespace tavro::chat
