// What the chat screen shows of the session, and the rules that change it:
// whether the chat is open, the open key's conversations, which one is
// selected, how many are listed, the model tier, the pending flags and the
// lines above the message box. Pure: no timers, no engine, no store; the
// session applies the view's changes to the store and pushes the snapshot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chat/answer_poll.h"
#include "chat/chat_tiers.h"
#include "chat/conversation.h"
#include "chat/web_search_decision.h"

namespace tavro::chat {

// Conversations listed in the snapshot at first, and added by each "show more".
inline constexpr size_t kConversationsPerPage = 100;

// One message of the list, found again by its ids after a wait.
struct MessageRef {
  std::string conversationId;
  std::string messageId;
};

// Adds a sent message to its conversation, which it brings up to the time it
// was sent; a conversation not in `list` is begun first in the list, titled
// after the question.
void addSentMessage(ChatList& list, const std::string& conversationId, const ChatMessage& message);

// Whether any conversation of `list` holds the message `messageId`.
bool holdsMessage(const ChatList& list, std::string_view messageId);

class ChatView {
 public:
  bool isOpen() const { return open_; }
  // Bumped by every open and close: work begun before is stale.
  uint64_t openEpoch() const { return openEpoch_; }
  // Opens a closed view with the stored web mode.
  void open(WebMode webMode);
  // Closes an open view: the list, the selection, the paging and every flag
  // and line are forgotten; the tier stays.
  void close();

  // --- the open key's conversations ---
  const ChatList& list() const { return list_; }
  // Whether `list()` is the key's stored list, so saving it loses nothing.
  bool loaded() const { return loaded_; }
  // Bumped by every change of the list, so what is drawn from it is
  // rebuilt once per change.
  uint64_t listVersion() const { return listVersion_; }
  // Another key or none: an empty list, not loaded, nothing selected and no
  // notice.
  void forgetList();
  // The key's stored list: the first conversation selected, and the notice
  // that an unreadable record was set aside when `setAside`.
  void showLoaded(ChatList list, bool setAside);
  // Adds a sent message as addSentMessage does; `selectIt` also selects its
  // conversation and sets the tick to the time it was sent.
  void addSent(const std::string& conversationId, const ChatMessage& message, bool selectIt);
  // Removes a conversation; false when none has that id.
  bool remove(const std::string& conversationId);

  // --- the pending messages ---
  bool anyPending() const;
  std::vector<MessageRef> pending() const;
  // The message still pending under `ref`; null once deleted or settled.
  const ChatMessage* pendingMessage(const MessageRef& ref) const;
  // Settles a pending message with an answer (cut to what is kept) or a
  // failure at `now`; false when it waits on or is no longer pending.
  bool settle(const MessageRef& ref, PollOutcome outcome, int64_t now);

  // --- selection and paging ---
  const std::optional<std::string>& selectedId() const { return selected_; }
  const ChatConversation* selected() const;
  const ChatConversation* find(std::string_view conversationId) const;
  // Throws tavro::Error for an id not in the list; clears the error line.
  void select(const std::string& conversationId);
  // Selects nothing, so the next message begins a conversation; clears the
  // error line.
  void newChat();
  size_t listShown() const { return listShown_; }
  void showMore() { listShown_ += kConversationsPerPage; }

  // --- the model tier ---
  size_t tier() const { return tier_; }
  bool tierPicked() const { return tierPicked_; }
  // Throws tavro::Error for a tier outside the table.
  void pickTier(int64_t tier);
  // Until a tier is picked, the highest tier some miner serves.
  void followMiners(const std::array<size_t, kChatTierCount>& minersByTier);

  // --- flags and lines ---
  WebMode webMode() const { return webMode_; }
  void setWebMode(WebMode mode) { webMode_ = mode; }
  bool sending() const { return sending_; }
  void setSending(bool sending) { sending_ = sending; }
  bool searching() const { return searching_; }
  void setSearching(bool searching) { searching_ = searching; }
  const std::optional<std::string>& errorLine() const { return errorLine_; }
  void setErrorLine(std::optional<std::string> line) { errorLine_ = std::move(line); }
  // Shown while the key's list is open when its earlier record could not be
  // read and was set aside.
  const std::optional<std::string>& historyNotice() const { return historyNotice_; }
  // When answers were last asked for, or a message last sent (ms).
  const std::optional<int64_t>& tick() const { return tick_; }
  void setTick(int64_t now) { tick_ = now; }

 private:
  ChatConversation* findMutable(std::string_view conversationId);

  bool open_ = false;
  uint64_t openEpoch_ = 0;
  ChatList list_;
  bool loaded_ = false;
  uint64_t listVersion_ = 0;
  std::optional<std::string> selected_;
  size_t listShown_ = kConversationsPerPage;
  size_t tier_ = kDefaultChatTier;
  bool tierPicked_ = false;
  WebMode webMode_ = WebMode::Auto;
  bool sending_ = false;
  bool searching_ = false;
  std::optional<std::string> errorLine_;
  std::optional<std::string> historyNotice_;
  std::optional<int64_t> tick_;
};

}  // namespace tavro::chat
