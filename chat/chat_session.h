// The chat on the engine's event thread: conversations of the wallet's chat
// key, the model tier and its miners, sending a message as a sealed paid
// request, and polling for its answer. The page only draws snapshot() and
// calls the operations; the chat key never leaves this object.
//
// Lifecycle: open() reads the web mode, starts the 10 s miner-list refresh,
// obtains the chat key and loads its conversations; close() stops every
// timer and forgets the key and the list (they stay in the store). A lock of
// the wallet closes the chat. Answers are polled every 2 s while a message
// is pending. Every change of the list is written whole, sealed on the
// worker; saves are ordered so an older list never replaces a newer one.
//
// Threading: every member runs on `executor` (the engine's event thread).
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "chat/chat_engine.h"
#include "chat/chat_explorer.h"
#include "chat/chat_prompt.h"
#include "chat/chat_store.h"
#include "chat/history_fit.h"
#include "chat/send_rules.h"
#include "chat/web_search_decision.h"
#include "engine/services/http_client.h"

namespace tavro::chat {

inline constexpr char kContinuationMessage[] = "Continue exactly where you stopped.";
// Conversations listed in the snapshot at first, and added by each "show more".
inline constexpr size_t kConversationsPerPage = 100;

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

// What chat.send and chat.continue answer.
struct ChatSent {
  std::string txId;
  std::string conversationId;
};

class ChatSession {
 public:
  explicit ChatSession(ChatSessionSetup setup);
  ~ChatSession();
  ChatSession(const ChatSession&) = delete;
  ChatSession& operator=(const ChatSession&) = delete;

  bool isOpen() const { return open_; }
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

  // The snapshot's `chat` member: null while closed. Never a seed or key.
  // `conversations` lists the most recently updated conversations (100, and
  // 100 more for each showMoreConversations) without their messages, and
  // `conversationCount` counts them all; `selected` is the selected one with
  // its messages (null when none is).
  nlohmann::json snapshot() const;

  // For tests: the conversations as they are held.
  const ChatList& conversations() const { return list_; }

 private:
  struct SendContext;

  void onEngineChange();
  void refreshKey();
  boost::asio::awaitable<void> loadList(uint64_t keyEpoch);
  void listChanged();
  boost::asio::awaitable<void> saveList(std::string address, sdk::SecretString key, ChatList list);
  boost::asio::awaitable<void> storeSent(std::shared_ptr<SendContext> context, ChatMessage message);
  void startMinerLoop();
  boost::asio::awaitable<void> minerLoop(uint64_t openEpoch);
  void ensurePolling();
  boost::asio::awaitable<void> pollLoop(uint64_t openEpoch);
  boost::asio::awaitable<ChatSent> sendMessage(std::string message, std::string typed, bool continuation);
  static engine::SealCallback sealStep(std::shared_ptr<SendContext> context,
                                       std::shared_ptr<PromptMaterials> materials, TierRecipients keys,
                                       std::string message, std::vector<Exchange> exchanges, size_t tier,
                                       bool continuation);
  // Steps 3 to 10 of a send, after readiness; throws every failure.
  boost::asio::awaitable<ChatSent> submitMessage(std::shared_ptr<SendContext> context, std::string message,
                                                 std::string typed, bool continuation,
                                                 std::vector<Exchange> exchanges,
                                                 std::optional<ChatMessage> lastMessage);
  boost::asio::awaitable<nlohmann::json> fetchProvidersForSend(ChatExplorer& explorer, size_t tier);
  std::optional<size_t> tierMiners(size_t tier) const;
  bool anyPending() const;
  ChatConversation* findConversation(const std::string& id);
  const ChatConversation* findConversation(const std::string& id) const;
  void setExplorerFor(const ChatEngineStatus& status);
  void changed() { setup_.engine->emitChange(); }

  ChatSessionSetup setup_;
  std::function<void()> unsubscribe_;
  boost::asio::steady_timer minerTimer_;
  boost::asio::steady_timer pollTimer_;

  bool open_ = false;
  uint64_t openEpoch_ = 0;  // bumped by open and close: stale loops end
  ChatEngineStatus seen_;   // status when the key was last obtained

  std::optional<ChatIdentity> key_;
  std::optional<std::string> keyError_;
  engine::ErrorKind keyErrorKind_ = engine::ErrorKind::Locked;
  uint64_t keyEpoch_ = 0;  // bumped by every key change: stale loads are dropped
  ChatList list_;
  bool loaded_ = false;
  std::optional<std::string> selected_;
  size_t tier_ = kDefaultChatTier;
  bool tierPicked_ = false;
  bool sending_ = false;
  WebMode webMode_ = WebMode::Auto;
  bool searching_ = false;
  std::optional<std::string> errorLine_;
  // Shown while this key's list is open when its earlier record could not
  // be read and was set aside.
  std::optional<std::string> historyNotice_;
  std::shared_ptr<ChatExplorer> explorer_;
  std::string explorerBase_;
  std::optional<nlohmann::json> providers_;
  CohortCache cohortCache_;
  std::optional<int64_t> tick_;
  bool polling_ = false;
  ChatSaveOrder saveOrder_;
  // The conversations as the snapshot shows them, rebuilt only when the list
  // changes: every other change (the engine's balance and DAA score, the
  // poll tick, sending) pushes a snapshot too.
  mutable std::optional<nlohmann::json> conversationsJson_;
  size_t listShown_ = kConversationsPerPage;
  // The selected conversation with its messages, and whose it is.
  mutable std::optional<std::pair<std::optional<std::string>, nlohmann::json>> selectedJson_;
};

}  // namespace tavro::chat
