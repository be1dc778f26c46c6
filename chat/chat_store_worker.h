// Loading and saving the conversation store without holding up the event
// thread: the record store is read and written on the caller's executor
// (where it lives), while serialising, encrypting, decrypting and parsing
// run on `worker`. A list of 1,000 conversations costs about a tenth of a
// second of CPU, so the chat session uses these forms.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <string>

#include "chat/chat_store.h"
#include "sdk/secure_memory.h"

namespace tavro::chat {

// What a load found.
struct StoredChats {
  ChatList list;
  // The record could not be opened (damaged, truncated, another wallet's,
  // wrong key) and was set aside unchanged: `list` is empty and a save may
  // begin a new record.
  bool setAside = false;
};

// The stored list with the record opened on `worker`. A record that cannot
// be opened is set aside (ChatRecordStore::setAside) before this returns.
// Throws when the store cannot be read or the record cannot be set aside:
// the caller must then not save over it.
boost::asio::awaitable<StoredChats> loadChatsOnWorker(ChatRecordStore& store, boost::asio::any_io_executor worker,
                                                      std::string chatAddress, sdk::SecretString privateKeyHex);

// saveChats with the list sealed on `worker`, under `ticket` taken from
// `order` when the list changed (the caller ends it with order.finish), so
// saves begun later win: when a later save has been written by the time
// this one is sealed, nothing is written and the result is false. Throws
// like saveChats.
boost::asio::awaitable<bool> saveChatsOnWorker(ChatRecordStore& store, ChatSaveOrder& order, uint64_t ticket,
                                               boost::asio::any_io_executor worker, std::string chatAddress,
                                               sdk::SecretString privateKeyHex, ChatList list);

}  // namespace tavro::chat
