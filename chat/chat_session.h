// The chat on the engine's event thread: conversations of the wallet's chat
// key, the model tier and its miners, sending a message as a sealed paid
// request, and polling for its answer. The page only draws snapshot() and
// calls the operations; the chat key never leaves this object.
//
// Lifecycle: open() reads the web mode, starts the 10 s miner-list refresh,
// obtains the chat key and loads its conversations; close() stops every
// timer and forgets the key and the list (they stay in the store). A lock of
// the wallet closes the chat.
//
// The session owns the chat key, the explorer and the miner lists, and wires
// the parts that do the rest: the view state and its rules (chat_view.h),
// the snapshot (chat_snapshot.h), the ordered saves (chat_saves.h), the
// answer poll (pending_answers.h) and the one send path (chat_send.h).
//
// Threading: every member runs on `executor` (the engine's event thread).
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "chat/chat_engine.h"
#include "chat/chat_explorer.h"
#include "chat/chat_saves.h"
#include "chat/chat_send.h"
#include "chat/chat_snapshot.h"
#include "chat/chat_store.h"
#include "chat/chat_view.h"
#include "chat/pending_answers.h"
#include "chat/send_rules.h"
#include "chat/web_search_decision.h"
#include "engine/services/http_client.h"

namespace tavro::chat {

struct ChatSessionSetup {
  ChatEngine* engine = nullptr;      // must outlive the session
  ChatRecordStore* store = nullptr;  // must outlive the session
  boost::asio::any_io_executor executor;
  boost::asio::any_io_executor worker;  // sealing and opening the store
  // The explorer client of a web-service origin.
  std::function<std::shared_ptr<ChatExplorer>(const std::string& origin)> makeExplorer;
  engine::HttpGet relayGet;  // the search relay
  std::function<int64_t()> nowMs;  // wall clock, ms since the epoch
  std::chrono::milliseconds minerRefresh{10'000};
  std::chrono::milliseconds pollInterval{2'000};
  std::chrono::milliseconds minerRetryWait{1'000};
};

class ChatSession final : private PendingAnswerSteps, private ChatSendSteps {
 public:
  explicit ChatSession(ChatSessionSetup setup);
  ~ChatSession() override;
  ChatSession(const ChatSession&) = delete;
  ChatSession& operator=(const ChatSession&) = delete;

  bool isOpen() const { return view_.isOpen(); }
  void open();
  void close();

  // Throws tavro::Error for an id not in the list.
  void select(const std::string& conversationId);
  void newChat();
  // Lists kConversationsPerPage more conversations in the snapshot (until
  // the chat closes).
  void showMoreConversations();
  // Unknown ids are ignored: the conversation is gone either way.
  void deleteConversation(const std::string& conversationId);
  // Throws tavro::Error for a tier outside 0..4.
  void setTier(int64_t tier);
  void setWebMode(WebMode mode);

  // Sends the typed text (search command removed, trimmed). Throws
  // tavro::Error with the refusal or failure, also shown as the error line.
  boost::asio::awaitable<ChatSent> send(std::string typed);
  // Sends the continuation message for the selected conversation.
  boost::asio::awaitable<ChatSent> sendContinuation();

  // One miner-list fetch and one poll pass, as the timers run them.
  boost::asio::awaitable<void> refreshMiners();
  boost::asio::awaitable<void> pollPass();

  // The snapshot's `chat` member (chat_snapshot.h): null while closed.
  nlohmann::json snapshot() const;

  // For tests: the conversations as they are held.
  const ChatList& conversations() const { return view_.list(); }

 private:
  // The steps the poll and the send take through the session.
  const std::optional<ChatIdentity>& key() const override { return key_; }
  uint64_t keyEpoch() const override { return keyEpoch_; }
  std::shared_ptr<ChatExplorer> explorer() const override { return explorer_; }
  std::set<std::string> lostRequests() const override { return setup_.engine->lostTransactions(); }
  void viewChanged() override { setup_.engine->emitChange(); }
  void listChanged() override;
  std::optional<engine::EngineError> refusal(const ChatSendRequest& request, size_t tier) const override;
  std::string relayOrigin() const override;
  void showMiners(const std::shared_ptr<ChatExplorer>& explorer, const nlohmann::json& providers,
                  int64_t fetchedAt) override;
  std::optional<TierRecipients> recipients(const nlohmann::json& providers, size_t tier,
                                           int64_t fetchedAt) override;

  void onEngineChange();
  void refreshKey();
  boost::asio::awaitable<void> loadList(uint64_t keyEpoch);
  boost::asio::awaitable<void> saveList(ChatIdentity key, ChatList list);
  void startMinerLoop();
  boost::asio::awaitable<void> minerLoop(uint64_t openEpoch);
  std::array<std::optional<size_t>, kChatTierCount> tierMiners() const;
  void setExplorerFor(const ChatEngineStatus& status);

  ChatSessionSetup setup_;
  std::function<void()> unsubscribe_;
  boost::asio::steady_timer minerTimer_;
  ChatView view_;
  mutable ChatSnapshot snapshot_;
  ChatSaves saves_;
  PendingAnswerPoll poll_;
  ChatSender sender_;

  ChatEngineStatus seen_;  // status when the key was last obtained
  std::optional<ChatIdentity> key_;
  std::optional<std::string> keyError_;
  engine::ErrorKind keyErrorKind_ = engine::ErrorKind::Locked;
  uint64_t keyEpoch_ = 0;  // bumped by every key change: stale loads are dropped
  std::shared_ptr<ChatExplorer> explorer_;
  std::string explorerBase_;
  std::optional<nlohmann::json> providers_;  // the latest miner list
  CohortCache cohortCache_;
};

}  // namespace tavro::chat
