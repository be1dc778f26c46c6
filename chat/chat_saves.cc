#include "chat/chat_saves.h"

#include "chat/chat_view.h"

namespace tavro::chat {

namespace asio = boost::asio;

asio::awaitable<StoredChats> ChatSaves::load(const ChatIdentity& key) {
  co_return co_await loadChatsOnWorker(store_, worker_, key.address, key.privateKeyHex);
}

asio::awaitable<void> ChatSaves::save(const ChatIdentity& key, ChatList list) {
  co_await saveChatsOnWorker(store_, order_, worker_, key.address, key.privateKeyHex, std::move(list));
}

asio::awaitable<void> ChatSaves::addToRecord(const ChatIdentity& key, const std::string& conversationId,
                                             ChatMessage message) {
  ChatList stored = (co_await load(key)).list;
  addSentMessage(stored, conversationId, message);
  co_await save(key, std::move(stored));
}

}  // namespace tavro::chat
