#include "chat/chat_saves.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "chat/chat_view.h"

namespace tavro::chat {

namespace asio = boost::asio;

ChatSaves::InFlight::~InFlight() {
  const std::shared_ptr<Order> order = order_.lock();
  if (!order) return;
  order->saves.finish(ticket_);
  if (order->saveEnded) order->saveEnded->cancel();
}

asio::awaitable<StoredChats> ChatSaves::load(const ChatIdentity& key) {
  co_return co_await loadChatsOnWorker(store_, worker_, key.address, key.privateKeyHex);
}

asio::awaitable<void> ChatSaves::save(const ChatIdentity& key, ChatList list) {
  const InFlight saving(*this);
  co_await write(key, saving.ticket(), std::move(list));
}

asio::awaitable<void> ChatSaves::addToRecord(const ChatIdentity& key, std::string conversationId, ChatMessage message) {
  // Reading while an earlier save is still being sealed would write back
  // the record from before it, undoing what that save held.
  const InFlight adding(*this);
  co_await afterEarlierSaves(adding.ticket());
  ChatList stored = (co_await load(key)).list;
  addSentMessage(stored, conversationId, message);
  co_await write(key, adding.ticket(), std::move(stored));
}

asio::awaitable<void> ChatSaves::afterEarlierSaves(uint64_t ticket) {
  while (order_->saves.earlierInFlight(ticket)) {
    if (!order_->saveEnded) {
      const asio::any_io_executor events = co_await asio::this_coro::executor;
      order_->saveEnded.emplace(events, asio::steady_timer::time_point::max());
    }
    // Named, not a temporary of the co_await expression: this compiler can
    // destroy such temporaries twice.
    boost::system::error_code cancelled;
    auto wait = order_->saveEnded->async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
    co_await std::move(wait);
  }
}

asio::awaitable<void> ChatSaves::write(const ChatIdentity& key, uint64_t ticket, ChatList list) {
  co_await saveChatsOnWorker(store_, order_->saves, ticket, worker_, key.address, key.privateKeyHex, std::move(list));
}

}  // namespace tavro::chat
