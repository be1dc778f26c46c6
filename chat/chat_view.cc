/*
 * Keeps the chat screen's state as plain data and changes it by fixed rules. Every change to the
 * list in this file bumps listVersion_, and every open or close bumps openEpoch_, so callers
 * detect stale derived data or stale async work by comparing counters. Pending messages are looked
 * up again by their id pair through pendingMessage before settle touches them, since they may have
 * been deleted or settled in the meantime.
 */
#include "chat/chat_view.h"

#include <algorithm>

#include "chat/answer_text.h"
#include "engine/support/messages.h"

namespace tavro::chat {
namespace {

constexpr char kHistoryKeptAside[] =
    "The earlier chat history could not be read. It was kept unchanged, and a new history was started.";

}  // namespace

void addSentMessage(ChatList& list, const std::string& conversationId, const ChatMessage& message) {
  auto it = std::find_if(list.begin(), list.end(), [&](const ChatConversation& c) { return c.id == conversationId; });
  // An existing conversation keeps its place in the list; only its update time moves to the
  // message's sentAt.
  if (it != list.end()) {
    it->messages.push_back(message);
    it->updatedAt = message.sentAt;
    return;
  }
  // A new conversation goes to the front, with both time fields set to sentAt and a title taken
  // from the question.
  list.insert(list.begin(),
              ChatConversation{conversationId, conversationTitle(message.question), message.sentAt, message.sentAt,
                               {message}});
}

bool holdsMessage(const ChatList& list, std::string_view messageId) {
  return std::any_of(list.begin(), list.end(), [&](const ChatConversation& conversation) {
    return std::any_of(conversation.messages.begin(), conversation.messages.end(),
                       [&](const ChatMessage& message) { return message.id == messageId; });
  });
}

void ChatView::open(WebMode webMode) {
  open_ = true;
  // Bumped on both open and close, so work started under an earlier epoch can be recognised as
  // stale.
  ++openEpoch_;
  webMode_ = webMode;
}

void ChatView::close() {
  open_ = false;
  ++openEpoch_;
  forgetList();
  // Paging returns to one page; tier_, tierPicked_ and webMode_ are kept, and open() sets the web
  // mode again.
  listShown_ = kConversationsPerPage;
  sending_ = false;
  searching_ = false;
  errorLine_.reset();
  tick_.reset();
}

void ChatView::forgetList() {
  list_.clear();
  ++listVersion_;
  loaded_ = false;
  selected_.reset();
  historyNotice_.reset();
}

void ChatView::showLoaded(ChatList list, bool setAside) {
  // Only ever set here; a false `setAside` leaves an earlier notice, which forgetList clears.
  if (setAside) historyNotice_ = kHistoryKeptAside;
  list_ = std::move(list);
  ++listVersion_;
  // An empty list leaves the selection as it was.
  if (!list_.empty()) selected_ = list_.front().id;
  loaded_ = true;
}

void ChatView::addSent(const std::string& conversationId, const ChatMessage& message, bool selectIt) {
  addSentMessage(list_, conversationId, message);
  ++listVersion_;
  if (!selectIt) return;
  selected_ = conversationId;
  tick_ = message.sentAt;
}

bool ChatView::remove(const std::string& conversationId) {
  // Cleared before erasing, so the selection never names a removed conversation; a miss returns
  // false without bumping the version.
  if (selected_ == conversationId) selected_.reset();
  if (std::erase_if(list_, [&](const ChatConversation& c) { return c.id == conversationId; }) == 0) return false;
  ++listVersion_;
  return true;
}

bool ChatView::anyPending() const {
  return std::any_of(list_.begin(), list_.end(), [](const ChatConversation& conversation) {
    return std::any_of(conversation.messages.begin(), conversation.messages.end(),
                       [](const ChatMessage& message) { return message.status == kStatusPending; });
  });
}

std::vector<MessageRef> ChatView::pending() const {
  std::vector<MessageRef> pending;
  for (const ChatConversation& conversation : list_) {
    for (const ChatMessage& message : conversation.messages) {
      if (message.status == kStatusPending) pending.push_back({conversation.id, message.id});
    }
  }
  return pending;
}

const ChatMessage* ChatView::pendingMessage(const MessageRef& ref) const {
  const ChatConversation* conversation = find(ref.conversationId);
  if (!conversation) return nullptr;
  auto it = std::find_if(conversation->messages.begin(), conversation->messages.end(),
                         [&](const ChatMessage& m) { return m.id == ref.messageId; });
  return it == conversation->messages.end() || it->status != kStatusPending ? nullptr : &*it;
}

bool ChatView::settle(const MessageRef& ref, PollOutcome outcome, int64_t now) {
  // Waiting outcomes and messages no longer pending change nothing. Past this check the message is
  // known to exist, so the conversation is non-null and find_if below always finds it.
  if (outcome.kind == PollOutcome::Kind::Waiting || !pendingMessage(ref)) return false;
  ChatConversation* conversation = findMutable(ref.conversationId);
  ChatMessage& message = *std::find_if(conversation->messages.begin(), conversation->messages.end(),
                                       [&](const ChatMessage& m) { return m.id == ref.messageId; });
  if (outcome.kind == PollOutcome::Kind::Answered) {
    message.status = kStatusAnswered;
    message.answer = capAnswer(std::move(outcome.answer));
    message.responder = std::move(outcome.responder);
    message.answeredAt = now;
  } else {
    message.status = kStatusFailed;
    message.error = std::move(outcome.error);
  }
  conversation->updatedAt = now;
  ++listVersion_;
  return true;
}

const ChatConversation* ChatView::selected() const { return selected_ ? find(*selected_) : nullptr; }

const ChatConversation* ChatView::find(std::string_view conversationId) const {
  auto it = std::find_if(list_.begin(), list_.end(), [&](const ChatConversation& c) { return c.id == conversationId; });
  return it == list_.end() ? nullptr : &*it;
}

ChatConversation* ChatView::findMutable(std::string_view conversationId) {
  auto it = std::find_if(list_.begin(), list_.end(), [&](const ChatConversation& c) { return c.id == conversationId; });
  return it == list_.end() ? nullptr : &*it;
}

void ChatView::select(const std::string& conversationId) {
  if (!find(conversationId)) throw engine::EngineError(engine::kConversationNotHere);
  selected_ = conversationId;
  errorLine_.reset();
}

void ChatView::newChat() {
  selected_.reset();
  errorLine_.reset();
}

void ChatView::pickTier(int64_t tier) {
  // Checked as a signed value, so a negative tier is rejected rather than wrapped.
  if (tier < 0 || tier >= static_cast<int64_t>(kChatTierCount)) {
    throw engine::EngineError(engine::ErrorKind::InvalidInput, "There is no model tier " + std::to_string(tier) + ".");
  }
  tier_ = static_cast<size_t>(tier);
  // Once set, followMiners no longer moves the tier.
  tierPicked_ = true;
}

void ChatView::followMiners(const std::array<size_t, kChatTierCount>& minersByTier) {
  if (tierPicked_) return;
  // Counts down from the top tier with the unsigned `tier-- > 0` form: miners {3, 0, 2, 0, 0} give
  // tier 2; all zeros leave the tier unchanged.
  for (size_t tier = kChatTierCount; tier-- > 0;) {
    if (minersByTier[tier] > 0) {
      tier_ = tier;
      return;
    }
  }
}

}  // namespace tavro::chat
