/*
 * Turns the chat view and the session's facts into the JSON the page draws. Each message,
 * conversation and tier becomes an object, with null for absent values and tavi amounts written as
 * decimal strings. render reuses the conversation list and the selected conversation from its last
 * call until the view's list version, shown count or selected id changes, and builds every other
 * member afresh.
 */
#include "chat/chat_snapshot.h"

#include <algorithm>
#include <vector>

#include "chat/answer_text.h"
#include "chat/send_rules.h"
#include "engine/services/http_client.h"
#include "inference/models.h"

namespace tavro::chat {
namespace {

using nlohmann::json;

json optionalJson(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

json messageJson(const ChatMessage& m) {
  json sources = nullptr;
  // Absent sources give null, while a message whose sources were recorded but empty gives an empty
  // array.
  if (m.sources) {
    sources = json::array();
    for (const ChatSource& source : *m.sources) sources.push_back({{"title", source.title}, {"url", source.url}});
  }
  std::optional<std::string> answer;
  // Answers stored before the cap are cut for the screen as well.
  if (m.answer) answer = correctTicker(capAnswer(*m.answer));
  return {{"id", m.id},
          {"question", m.question},
          {"model", m.model},
          {"modelName", modelDisplayName(m.model)},
          {"maxTokens", m.maxTokens},
          {"costTavi", std::to_string(m.costTavi)},
          {"sentAt", m.sentAt},
          {"status", m.status},
          {"answer", optionalJson(answer)},
          {"answeredAt", m.answeredAt ? json(*m.answeredAt) : json(nullptr)},
          {"responder", optionalJson(m.responder)},
          {"error", optionalJson(m.error)},
          {"contextUsed", m.contextUsed},
          {"recipients", m.recipients},
          {"factsBytes", m.factsBytes ? json(*m.factsBytes) : json(nullptr)},
          {"sources", std::move(sources)},
          {"looksCut", m.status == kStatusAnswered && m.answer && looksCut(*m.answer, m.maxTokens)}};
}

json conversationSummary(const ChatConversation& conversation) {
  return {{"id", conversation.id},
          {"title", conversation.title},
          {"createdAt", conversation.createdAt},
          {"updatedAt", conversation.updatedAt}};
}

// The sidebar's list: the `shown` most recently updated conversations,
// without their messages, so a push stays small however many are kept.
json conversationsSnapshot(const ChatList& list, size_t shown) {
  std::vector<const ChatConversation*> ordered;
  for (const ChatConversation& conversation : list) ordered.push_back(&conversation);
  // Sorted by newest update first; stable_sort keeps list order for equal times, so with updatedAt
  // 5, 9, 9 and shown 2 the two 9s appear in the order they are held.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const ChatConversation* a, const ChatConversation* b) { return a->updatedAt > b->updatedAt; });
  json conversations = json::array();
  // Only the first `shown` entries are kept; a shown larger than the list lists them all, and an
  // empty list gives an empty array.
  for (size_t i = 0; i < ordered.size() && i < shown; ++i) conversations.push_back(conversationSummary(*ordered[i]));
  return conversations;
}

json conversationSnapshot(const ChatConversation& conversation) {
  json messages = json::array();
  for (const ChatMessage& message : conversation.messages) messages.push_back(messageJson(message));
  json shown = conversationSummary(conversation);
  shown["messages"] = std::move(messages);
  return shown;
}

json tiersSnapshot(const std::array<std::optional<size_t>, kChatTierCount>& tierMiners) {
  json tiers = json::array();
  for (size_t tier = 0; tier < kChatTierCount; ++tier) {
    const inference::InferenceModel& model = chatTierModel(tier);
    tiers.push_back({{"tier", tier},
                     {"model", std::string(model.key)},
                     {"modelName", modelDisplayName(model.key)},
                     {"rewardTavi", std::to_string(model.flatRewardTavi)},
                     {"costTavi", std::to_string(chatMessageCost(tier))},
                     {"miners", tierMiners[tier] ? json(*tierMiners[tier]) : json(nullptr)}});
  }
  return tiers;
}

std::string hostOf(const std::string& origin) {
  try {
    // Only the host is shown; an origin that does not parse is shown as it stands.
    return engine::parseHttpUrl(origin).host;
  } catch (const std::exception&) {
    return origin;
  }
}

}  // namespace

json ChatSnapshot::render(const ChatView& view, const ChatSnapshotFacts& facts) {
  if (!view.isOpen()) return nullptr;
  const uint64_t version = view.listVersion();
  // Any change to a conversation must bump listVersion, or the cached summaries and the selected
  // conversation's messages would stay as they were.
  if (!conversations_ || conversations_->listVersion != version || conversations_->shown != view.listShown()) {
    conversations_ = Conversations{version, view.listShown(), conversationsSnapshot(view.list(), view.listShown())};
  }
  if (!selected_ || selected_->listVersion != version || selected_->id != view.selectedId()) {
    const ChatConversation* shown = view.selected();
    // A selected id with no matching conversation gives null.
    selected_ = Selected{version, view.selectedId(), shown ? conversationSnapshot(*shown) : json(nullptr)};
  }
  const ChatEngineStatus& status = facts.status;
  return {{"keyError", optionalJson(facts.keyError)},
          {"address", optionalJson(facts.address)},
          {"loaded", view.loaded()},
          {"conversations", conversations_->json},
          {"conversationCount", view.list().size()},
          {"selectedId", optionalJson(view.selectedId())},
          {"selected", selected_->json},
          {"tier", view.tier()},
          {"tierPicked", view.tierPicked()},
          {"tiers", tiersSnapshot(facts.tierMiners)},
          {"activationDaa", std::to_string(inference::privateInferenceActivationDaa(status.networkId))},
          {"privateActive", privateInferenceActive(status.networkId, status.nodeDaa)},
          {"sending", view.sending()},
          {"searching", view.searching()},
          {"errorLine", optionalJson(view.errorLine())},
          {"historyNotice", optionalJson(view.historyNotice())},
          {"webMode", std::string(webModeText(view.webMode()))},
          {"relayHost", hostOf(facts.relayOrigin)},
          {"explorerBase", facts.explorerBase},
          {"tick", view.tick() ? json(*view.tick()) : json(nullptr)}};
}

}  // namespace tavro::chat
