// The chat list's way to and from its record. The record store is touched on
// the event thread and the sealing runs on the worker (chat_store_worker.h);
// saves are written in the order they began, so an older list never
// replaces a newer one however long its sealing takes.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "chat/chat_engine.h"
#include "chat/chat_store.h"
#include "chat/chat_store_worker.h"

namespace tavro::chat {

class ChatSaves {
 public:
  // `store` must outlive the saves. Every call runs on one event executor.
  ChatSaves(ChatRecordStore& store, boost::asio::any_io_executor worker) : store_(store), worker_(std::move(worker)) {}

  // The key's stored list, as loadChatsOnWorker reads it; throws when the
  // store cannot be read (the caller must then not save over it).
  boost::asio::awaitable<StoredChats> load(const ChatIdentity& key);
  // Writes `list` as the key's record unless a save begun later has been
  // written first. Throws when the store refuses.
  boost::asio::awaitable<void> save(const ChatIdentity& key, ChatList list);
  // Adds a sent message to the key's record while its list is not held:
  // once every save begun before it has been written or dropped, reads the
  // record, adds the message (addSentMessage) and writes it back. It counts
  // as a save from the start, so a later save or addition waits for it in
  // turn and none of their changes is lost. Throws when the store cannot be
  // read or refuses.
  boost::asio::awaitable<void> addToRecord(const ChatIdentity& key, std::string conversationId, ChatMessage message);

 private:
  // The order of the saves and the wake-up of the additions waiting on it.
  // A save's coroutine can be destroyed after the saves (when its executor
  // shuts down), so it holds this weakly.
  struct Order {
    ChatSaveOrder saves;
    // Never expires: waits on it end when a save ends and cancels them.
    std::optional<boost::asio::steady_timer> saveEnded;
  };

  // A save in flight from construction; ending it, however it ends, wakes
  // the additions waiting on it.
  class InFlight {
   public:
    explicit InFlight(ChatSaves& saves) : order_(saves.order_), ticket_(saves.order_->saves.begin()) {}
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    ~InFlight();
    uint64_t ticket() const { return ticket_; }

   private:
    std::weak_ptr<Order> order_;
    uint64_t ticket_;
  };

  boost::asio::awaitable<void> afterEarlierSaves(uint64_t ticket);
  boost::asio::awaitable<void> write(const ChatIdentity& key, uint64_t ticket, ChatList list);

  ChatRecordStore& store_;
  boost::asio::any_io_executor worker_;
  std::shared_ptr<Order> order_ = std::make_shared<Order>();
};

}  // namespace tavro::chat
