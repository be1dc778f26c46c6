// The chat list's way to and from its record. The record store is touched on
// the event thread and the sealing runs on the worker (chat_store_worker.h);
// saves are written in the order they began, so an older list never
// replaces a newer one however long its sealing takes.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <string>

#include "chat/chat_engine.h"
#include "chat/chat_store.h"
#include "chat/chat_store_worker.h"

namespace tavro::chat {

class ChatSaves {
 public:
  // `store` must outlive the saves.
  ChatSaves(ChatRecordStore& store, boost::asio::any_io_executor worker) : store_(store), worker_(std::move(worker)) {}

  // The key's stored list, as loadChatsOnWorker reads it; throws when the
  // store cannot be read (the caller must then not save over it).
  boost::asio::awaitable<StoredChats> load(const ChatIdentity& key);
  // Writes `list` as the key's record unless a save begun later has been
  // written first. Throws when the store refuses.
  boost::asio::awaitable<void> save(const ChatIdentity& key, ChatList list);
  // Adds a sent message to the key's record while its list is not held:
  // reads the record, adds the message (addSentMessage) and writes it back,
  // ordered with every other save. Throws when the store cannot be read or
  // refuses.
  boost::asio::awaitable<void> addToRecord(const ChatIdentity& key, const std::string& conversationId,
                                           ChatMessage message);

 private:
  ChatRecordStore& store_;
  boost::asio::any_io_executor worker_;
  ChatSaveOrder order_;
};

}  // namespace tavro::chat
