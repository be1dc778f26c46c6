#include "chat/chat_session.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

#include "chat/answer_poll.h"
#include "chat/answer_text.h"
#include "chat/chat_prompt.h"
#include "chat/chat_store_worker.h"
#include "chat/prompt_materials.h"
#include "chat/text_units.h"
#include "engine/services/http_client.h"
#include "engine/support/messages.h"
#include "inference/hex_text.h"
#include "inference/models.h"
#include "inference/recipients.h"
#include "inference/sealed_budget.h"
#include "inference/sealed_envelope.h"
#include "inference/utf8_text.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/random.h"
#include "tavro/build_settings.h"

// g++ 12 takes the coroutine frame's own sized delete of this unit's larger
// coroutines for a mismatch with its allocation (a known false positive).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace tavro::chat {
namespace {

namespace asio = boost::asio;
using nlohmann::json;

constexpr char kStoreRefused[] = "The wallet refused to store the conversation: it will be lost when the chat closes.";
constexpr char kHistoryKeptAside[] =
    "The earlier chat history could not be read. It was kept unchanged, and a new history was started.";
constexpr char kHistoryNotReadNow[] =
    "The chat history could not be read from local storage just now. Nothing was changed; close and open the chat to "
    "try again.";
// Room kept beside the message within the tier's prompt budget.
constexpr size_t kMessageSlackBytes = 1'024;
constexpr int kMinerListRetries = 2;

std::string newConversationId() {
  std::array<uint8_t, 8> bytes{};
  sdk::randomBytes(bytes);
  return sdk::toHex(bytes);
}

// The search relay: the maker's mainnet host, the bench's own on devnet.
std::string relayOriginFor(const ChatEngineStatus& status, const std::string& webOrigin) {
  return status.networkId == "devnet" ? webOrigin : std::string(build::kWebOriginMainnet);
}

bool containsMessage(const ChatList& list, const std::string& id) {
  return std::any_of(list.begin(), list.end(), [&](const ChatConversation& conversation) {
    return std::any_of(conversation.messages.begin(), conversation.messages.end(),
                       [&](const ChatMessage& message) { return message.id == id; });
  });
}

json optionalJson(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

json messageJson(const ChatMessage& m) {
  json sources = nullptr;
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

// Fetches the network figures of a send; none when they cannot be had.
asio::awaitable<std::optional<json>> infoOrNone(std::shared_ptr<ChatExplorer> explorer) {
  try {
    co_return co_await explorer->info();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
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
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const ChatConversation* a, const ChatConversation* b) { return a->updatedAt > b->updatedAt; });
  json conversations = json::array();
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

}  // namespace

struct ChatSession::SendContext {
  uint64_t keyEpoch = 0;
  std::string address;
  sdk::SecretString privateKeyHex;
  std::string conversationId;
  bool newConversation = false;
  // Filled by the seal step.
  std::string seedHex;
  size_t recipients = 0;
  size_t contextUsed = 0;
  uint64_t maxTokens = 0;
  std::string factsBlock;
  std::vector<ChatSource> sources;
};

// The seal callback of a send: seed from the first outpoint, recipients,
// the prompt within the envelope's limit, sealed under the request's root key.
engine::SealCallback ChatSession::sealStep(std::shared_ptr<SendContext> context,
                                          std::shared_ptr<PromptMaterials> materials, TierRecipients keys,
                                          std::string message, std::vector<Exchange> exchanges, size_t tier,
                                          bool continuation) {
  const inference::InferenceModel& model = chatTierModel(tier);
  return [context, materials, keys, message, exchanges, tier, continuation, reward = model.flatRewardTavi,
          modelIdHex = std::string(model.modelIdHex)](
             std::vector<engine::SealOutpoint> outpoints) -> asio::awaitable<std::string> {
    if (outpoints.empty()) throw engine::EngineError(engine::kNoSpendableCoins);
    const inference::RequestSeed seed =
        inference::requestSeedFromOutpoint(outpoints.front().transactionId, outpoints.front().index);
    std::vector<std::string> recipients = inference::selectRecipients(seed, keys.cohort, keys.window);
    const size_t envelopeLimit =
        inference::maxSealedPromptBytes(recipients.size(), inference::sealedPayloadBudget(outpoints.size()));
    ChatPromptRequest promptRequest{message, exchanges, tier, continuation, envelopeLimit,
                                    std::chrono::system_clock::now()};
    ChatPrompt prompt = co_await buildChatPrompt(std::move(promptRequest), *materials);
    const inference::RootKey rootKey = inference::deriveRequestRootKey(context->privateKeyHex.view(), seed);
    inference::SealParams params;
    params.modelIdHex = modelIdHex;
    params.maxTokens = static_cast<int64_t>(prompt.answerTokenCap);
    params.inferenceRewardTavi = reward;
    params.priorityFeeTavi = inference::MIN_PRIORITY_FEE_TAVI;
    params.prompt.assign(prompt.sealed.begin(), prompt.sealed.end());
    params.recipientsHex = recipients;
    params.rootKey = rootKey.span();
    std::string payload = inference::sealInferenceRequest(params);
    context->seedHex = sdk::toHex(seed);
    context->recipients = recipients.size();
    context->contextUsed = prompt.exchangesUsed;
    context->maxTokens = prompt.answerTokenCap;
    context->factsBlock = std::move(prompt.factsBlock);
    context->sources = std::move(prompt.sources);
    co_return payload;
  };
}

ChatSession::ChatSession(ChatSessionSetup setup)
    : setup_(std::move(setup)), minerTimer_(setup_.executor), pollTimer_(setup_.executor) {
  unsubscribe_ = setup_.engine->subscribe([this] { onEngineChange(); });
}

ChatSession::~ChatSession() {
  if (unsubscribe_) unsubscribe_();
}

// --- open, close, key and list ---

void ChatSession::open() {
  if (open_) return;
  open_ = true;
  ++openEpoch_;
  webMode_ = readWebMode(*setup_.store);
  const ChatEngineStatus status = setup_.engine->status();
  setExplorerFor(status);
  startMinerLoop();
  refreshKey();
  changed();
}

void ChatSession::close() {
  if (!open_) return;
  open_ = false;
  ++openEpoch_;
  ++keyEpoch_;
  minerTimer_.cancel();
  pollTimer_.cancel();
  polling_ = false;
  key_.reset();
  keyError_.reset();
  list_.clear();
  conversationsJson_.reset();
  selectedJson_.reset();
  listShown_ = kConversationsPerPage;
  loaded_ = false;
  selected_.reset();
  sending_ = false;
  searching_ = false;
  errorLine_.reset();
  historyNotice_.reset();
  tick_.reset();
  changed();
}

void ChatSession::setExplorerFor(const ChatEngineStatus& status) {
  explorerBase_ = setup_.engine->webOrigin();
  explorer_ = setup_.makeExplorer(explorerBase_);
  providers_.reset();
  seen_.networkId = status.networkId;
}

void ChatSession::onEngineChange() {
  if (!open_) return;
  const ChatEngineStatus status = setup_.engine->status();
  // Acting inside the engine's emit would re-enter it: act right after.
  if (!status.open) {
    asio::post(setup_.executor, [this, epoch = openEpoch_] {
      if (epoch == openEpoch_) close();
    });
    return;
  }
  if (status.networkId != seen_.networkId) {
    asio::post(setup_.executor, [this, epoch = openEpoch_] {
      if (epoch != openEpoch_) return;
      setExplorerFor(setup_.engine->status());
      startMinerLoop();
      refreshKey();
      changed();
    });
    return;
  }
  if (status.accountId != seen_.accountId || status.firstReceiveAddress != seen_.firstReceiveAddress) {
    seen_.accountId = status.accountId;
    seen_.firstReceiveAddress = status.firstReceiveAddress;
    asio::post(setup_.executor, [this, epoch = openEpoch_] {
      if (epoch != openEpoch_) return;
      refreshKey();
      changed();
    });
  }
}

void ChatSession::refreshKey() {
  const ChatEngineStatus status = setup_.engine->status();
  seen_.accountId = status.accountId;
  seen_.firstReceiveAddress = status.firstReceiveAddress;
  std::optional<ChatIdentity> next;
  keyError_.reset();
  try {
    next = setup_.engine->chatKey();
  } catch (const std::exception& e) {
    keyError_ = e.what();
    keyErrorKind_ = engine::kindOf(e);
  }
  const bool same = next && key_ && next->address == key_->address &&
                    next->privateKeyHex.view() == key_->privateKeyHex.view();
  if (same || (!next && !key_)) return;
  key_ = std::move(next);
  ++keyEpoch_;
  historyNotice_.reset();
  list_.clear();
  conversationsJson_.reset();
  selectedJson_.reset();
  selected_.reset();
  loaded_ = false;
  if (!key_) return;
  asio::co_spawn(setup_.executor, loadList(keyEpoch_), asio::detached);
}

asio::awaitable<void> ChatSession::loadList(uint64_t keyEpoch) {
  StoredChats stored;
  bool unreadable = false;
  try {
    stored = co_await loadChatsOnWorker(*setup_.store, setup_.worker, key_->address, key_->privateKeyHex);
  } catch (const std::exception&) {
    unreadable = true;
  }
  if (keyEpoch != keyEpoch_ || !key_) co_return;
  if (unreadable) {
    // Not loaded, so nothing is saved over the record; a send still stores
    // its message by reading the record again.
    errorLine_ = kHistoryNotReadNow;
    changed();
    co_return;
  }
  if (stored.setAside) historyNotice_ = kHistoryKeptAside;
  list_ = std::move(stored.list);
  if (!list_.empty()) selected_ = list_.front().id;
  loaded_ = true;
  listChanged();
}

void ChatSession::listChanged() {
  conversationsJson_.reset();
  selectedJson_.reset();
  changed();
  if (loaded_ && key_) {
    asio::co_spawn(setup_.executor, saveList(key_->address, key_->privateKeyHex, list_), asio::detached);
  }
  ensurePolling();
}

asio::awaitable<void> ChatSession::saveList(std::string address, sdk::SecretString key, ChatList list) {
  const uint64_t keyEpoch = keyEpoch_;
  bool refused = false;
  try {
    co_await saveChatsOnWorker(*setup_.store, saveOrder_, setup_.worker, std::move(address), std::move(key),
                               std::move(list));
  } catch (const std::exception&) {
    refused = true;
  }
  if (refused && keyEpoch == keyEpoch_) {
    errorLine_ = kStoreRefused;
    changed();
  }
}

const ChatConversation* ChatSession::findConversation(const std::string& id) const {
  auto it = std::find_if(list_.begin(), list_.end(), [&](const ChatConversation& c) { return c.id == id; });
  return it == list_.end() ? nullptr : &*it;
}

ChatConversation* ChatSession::findConversation(const std::string& id) {
  auto it = std::find_if(list_.begin(), list_.end(), [&](const ChatConversation& c) { return c.id == id; });
  return it == list_.end() ? nullptr : &*it;
}

// --- screen actions ---

void ChatSession::select(const std::string& conversationId) {
  if (!findConversation(conversationId)) throw engine::EngineError(engine::kConversationNotHere);
  selected_ = conversationId;
  errorLine_.reset();
  changed();
}

void ChatSession::showMoreConversations() {
  listShown_ += kConversationsPerPage;
  conversationsJson_.reset();
  changed();
}

void ChatSession::newChat() {
  selected_.reset();
  errorLine_.reset();
  changed();
}

void ChatSession::deleteConversation(const std::string& conversationId) {
  const size_t before = list_.size();
  std::erase_if(list_, [&](const ChatConversation& c) { return c.id == conversationId; });
  if (selected_ == conversationId) selected_.reset();
  if (list_.size() != before) listChanged();
}

void ChatSession::setTier(int64_t tier) {
  if (tier < 0 || tier >= static_cast<int64_t>(kChatTierCount)) {
    throw engine::EngineError(engine::ErrorKind::InvalidInput, "There is no model tier " + std::to_string(tier) + ".");
  }
  tier_ = static_cast<size_t>(tier);
  tierPicked_ = true;
  changed();
}

void ChatSession::setWebMode(WebMode mode) {
  webMode_ = mode;
  writeWebMode(*setup_.store, mode);
  changed();
}

// --- miner lists ---

std::optional<size_t> ChatSession::tierMiners(size_t tier) const {
  if (!providers_) return std::nullopt;
  return minerCountsByTier(*providers_)[tier];
}

void ChatSession::startMinerLoop() {
  minerTimer_.cancel();
  asio::co_spawn(setup_.executor, minerLoop(openEpoch_), asio::detached);
}

asio::awaitable<void> ChatSession::minerLoop(uint64_t openEpoch) {
  std::shared_ptr<ChatExplorer> explorer = explorer_;
  while (openEpoch == openEpoch_ && explorer == explorer_) {
    co_await refreshMiners();
    if (openEpoch != openEpoch_ || explorer != explorer_) break;
    minerTimer_.expires_after(setup_.minerRefresh);
    boost::system::error_code ignored;
    co_await minerTimer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
}

asio::awaitable<void> ChatSession::refreshMiners() {
  std::shared_ptr<ChatExplorer> explorer = explorer_;
  if (!explorer) co_return;
  json list;
  try {
    list = co_await explorer->aiProviders();
  } catch (const std::exception&) {
    co_return;  // the last list stays
  }
  if (!open_ || explorer != explorer_) co_return;
  providers_ = list;
  rememberCohorts(cohortCache_, list, setup_.nowMs());
  if (!tierPicked_) {
    const std::array<size_t, kChatTierCount> counts = minerCountsByTier(list);
    for (size_t tier = kChatTierCount; tier-- > 0;) {
      if (counts[tier] > 0) {
        tier_ = tier;
        break;
      }
    }
  }
  changed();
}

// --- polling ---

bool ChatSession::anyPending() const {
  for (const ChatConversation& conversation : list_) {
    for (const ChatMessage& message : conversation.messages) {
      if (message.status == kStatusPending) return true;
    }
  }
  return false;
}

void ChatSession::ensurePolling() {
  if (polling_ || !open_ || !key_ || !anyPending()) return;
  polling_ = true;
  asio::co_spawn(setup_.executor, pollLoop(openEpoch_), asio::detached);
}

asio::awaitable<void> ChatSession::pollLoop(uint64_t openEpoch) {
  while (openEpoch == openEpoch_ && key_ && anyPending()) {
    co_await pollPass();
    if (openEpoch != openEpoch_ || !anyPending()) break;
    pollTimer_.expires_after(setup_.pollInterval);
    boost::system::error_code ignored;
    co_await pollTimer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
  if (openEpoch == openEpoch_) polling_ = false;
}

asio::awaitable<void> ChatSession::pollPass() {
  if (!key_ || !explorer_) co_return;
  const uint64_t keyEpoch = keyEpoch_;
  std::shared_ptr<ChatExplorer> explorer = explorer_;
  tick_ = setup_.nowMs();
  changed();

  struct Pending {
    std::string conversationId;
    std::string messageId;
  };
  std::vector<Pending> pending;
  for (const ChatConversation& conversation : list_) {
    for (const ChatMessage& message : conversation.messages) {
      if (message.status == kStatusPending) pending.push_back({conversation.id, message.id});
    }
  }
  if (pending.empty()) co_return;
  const std::set<std::string> lost = setup_.engine->lostTransactions();
  for (const Pending& entry : pending) {
    json result = nullptr;
    try {
      result = co_await explorer->inferenceResult(entry.messageId);
    } catch (const std::exception&) {
      // counts as no responses
    }
    if (keyEpoch != keyEpoch_ || !key_) co_return;
    // The list may have changed while we waited: a deleted conversation or a
    // message already settled is left alone.
    ChatConversation* conversation = findConversation(entry.conversationId);
    if (!conversation) continue;
    auto message = std::find_if(conversation->messages.begin(), conversation->messages.end(),
                                [&](const ChatMessage& m) { return m.id == entry.messageId; });
    if (message == conversation->messages.end() || message->status != kStatusPending) continue;

    inference::RootKey rootKey{};
    if (std::optional<sdk::Bytes> seed = inference::tryDecodeHex(message->seedHex)) {
      try {
        rootKey = inference::deriveRequestRootKey(key_->privateKeyHex.view(), *seed);
      } catch (const std::exception&) {
        // an unusable stored seed opens nothing; the message fails in time
      }
    }
    const int64_t now = setup_.nowMs();
    PollOutcome outcome =
        judgeResults(result, rootKey.span(), message->id, message->sentAt, now, lost.count(message->id) > 0);
    if (outcome.kind == PollOutcome::Kind::Waiting) continue;
    if (outcome.kind == PollOutcome::Kind::Answered) {
      message->status = kStatusAnswered;
      message->answer = capAnswer(std::move(outcome.answer));
      message->responder = std::move(outcome.responder);
      message->answeredAt = now;
    } else {
      message->status = kStatusFailed;
      message->error = std::move(outcome.error);
    }
    conversation->updatedAt = now;
    listChanged();
  }
}

// --- sending ---

asio::awaitable<ChatSent> ChatSession::send(std::string typed) {
  // The page's text may hold broken sequences; the prompt and the store never do.
  typed = inference::utf8WithReplacement(std::span(reinterpret_cast<const uint8_t*>(typed.data()), typed.size()));
  std::string message(trimText(stripSearchCommand(typed)));
  co_return co_await sendMessage(std::move(message), std::move(typed), false);
}

asio::awaitable<ChatSent> ChatSession::sendContinuation() {
  co_return co_await sendMessage(kContinuationMessage, kContinuationMessage, true);
}

asio::awaitable<json> ChatSession::fetchProvidersForSend(ChatExplorer& explorer, size_t tier) {
  json list = co_await explorer.aiProviders();
  for (int retry = 0; retry < kMinerListRetries && tierEscrowKeys(list, "cohort", tier).empty(); ++retry) {
    asio::steady_timer wait(setup_.executor, setup_.minerRetryWait);
    co_await wait.async_wait(asio::use_awaitable);
    list = co_await explorer.aiProviders();
  }
  co_return list;
}

asio::awaitable<ChatSent> ChatSession::sendMessage(std::string message, std::string typed, bool continuation) {
  if (!open_) throw engine::EngineError(engine::kChatNotOpen);
  const size_t tier = tier_;
  const std::string modelName = modelDisplayName(CHAT_TIER_MODELS[tier]);
  const sdk::Tavi cost = chatMessageCost(tier);
  const ChatEngineStatus status = setup_.engine->status();
  SendReadiness readiness;
  readiness.hasKey = key_.has_value();
  readiness.keyError = keyError_;
  readiness.keyErrorKind = keyErrorKind_;
  readiness.message = message;
  readiness.sending = sending_;
  readiness.networkId = status.networkId;
  readiness.nodeDaa = status.nodeDaa;
  readiness.tierMiners = tierMiners(tier);
  readiness.modelName = modelName;
  readiness.matureTavi = status.matureTavi;
  readiness.costTavi = cost;
  readiness.continuation = continuation;
  if (std::optional<engine::EngineError> refusal = sendRefusal(readiness)) {
    if (!sending_) {
      errorLine_ = refusal->what();
      changed();
    }
    throw *refusal;
  }

  sending_ = true;
  errorLine_.reset();
  changed();
  auto context = std::make_shared<SendContext>();
  context->keyEpoch = keyEpoch_;
  context->address = key_->address;
  context->privateKeyHex = key_->privateKeyHex;
  context->newConversation = !selected_;
  context->conversationId = selected_ ? *selected_ : newConversationId();
  std::vector<Exchange> exchanges;
  std::optional<ChatMessage> lastMessage;
  if (ChatConversation* conversation = selected_ ? findConversation(*selected_) : nullptr) {
    exchanges = exchangesOf(*conversation);
    if (!conversation->messages.empty()) lastMessage = conversation->messages.back();
  }
  const uint64_t openEpoch = openEpoch_;
  std::exception_ptr failure;
  ChatSent sent;
  try {
    sent = co_await submitMessage(context, std::move(message), std::move(typed), continuation, std::move(exchanges),
                                  std::move(lastMessage));
  } catch (const std::exception& e) {
    failure = std::current_exception();
    if (openEpoch == openEpoch_) errorLine_ = e.what();
  }
  if (openEpoch == openEpoch_) {
    sending_ = false;
    searching_ = false;
    changed();
  }
  if (failure) std::rethrow_exception(failure);
  co_return sent;
}

asio::awaitable<ChatSent> ChatSession::submitMessage(std::shared_ptr<SendContext> context, std::string message,
                                                     std::string typed, bool continuation,
                                                     std::vector<Exchange> exchanges,
                                                     std::optional<ChatMessage> lastMessage) {
  const size_t tier = tier_;
  const std::string modelName = modelDisplayName(CHAT_TIER_MODELS[tier]);
  const sdk::Tavi cost = chatMessageCost(tier);
  const ChatEngineStatus status = setup_.engine->status();
  const uint64_t openEpoch = openEpoch_;
  std::shared_ptr<ChatExplorer> explorer = explorer_;
  std::optional<json> info = co_await infoOrNone(explorer);
  json providers = co_await fetchProvidersForSend(*explorer, tier);
  const int64_t fetchedAt = setup_.nowMs();
  if (openEpoch == openEpoch_ && explorer == explorer_) {
    providers_ = providers;
    rememberCohorts(cohortCache_, providers, fetchedAt);
    changed();
  }
  std::optional<TierRecipients> keys = recipientsForSend(cohortCache_, providers, tier, fetchedAt);
  if (!keys) {
    throw engine::EngineError(engine::ErrorKind::NotFound,
                              "No miner is serving " + modelName + " right now. Nothing has been sent.");
  }
  const size_t limit = promptByteBudget(tier) - kMessageSlackBytes;
  if (message.size() > limit) {
    throw engine::EngineError(engine::ErrorKind::InvalidInput,
                              "This message is too long for " + modelName + ": " + std::to_string(message.size()) +
                                  " bytes, about " + std::to_string(limit) + " fit in its context. Nothing has "
                                  "been sent.");
  }

  ChatPromptMaterialsSetup materialsSetup;
  materialsSetup.explorer = explorer.get();
  materialsSetup.get = setup_.relayGet;
  materialsSetup.relayOrigin = relayOriginFor(status, explorerBase_);
  materialsSetup.typedText = typed;
  materialsSetup.webMode = webMode_;
  materialsSetup.lastMessage = lastMessage;
  materialsSetup.providers = providers;
  materialsSetup.info = info;
  materialsSetup.searching = [this, openEpoch](bool on) {
    if (openEpoch != openEpoch_) return;
    searching_ = on;
    changed();
  };
  materialsSetup.searchFailed = [this, openEpoch](const std::string& line) {
    if (openEpoch != openEpoch_) return;
    errorLine_ = line;
    changed();
  };
  auto materials = std::make_shared<ChatPromptMaterials>(std::move(materialsSetup));
  const inference::InferenceModel& model = chatTierModel(tier);
  const sdk::Tavi reward = model.flatRewardTavi;

  engine::SealedInferenceRequest request;
  request.rewardTavi = reward;
  request.feeTavi = inference::MIN_PRIORITY_FEE_TAVI;
  request.seal = sealStep(context, materials, *keys, message, exchanges, tier, continuation);
  engine::SealedSubmission submitted = co_await setup_.engine->submitSealedInference(std::move(request));

  ChatMessage sent;
  sent.id = submitted.txId;
  sent.question = message;
  sent.model = std::string(CHAT_TIER_MODELS[tier]);
  sent.maxTokens = context->maxTokens;
  sent.costTavi = cost;
  sent.sentAt = setup_.nowMs();
  sent.seedHex = context->seedHex;
  sent.recipients = context->recipients;
  sent.contextUsed = context->contextUsed;
  sent.status = kStatusPending;
  if (!context->factsBlock.empty()) sent.factsBytes = context->factsBlock.size();
  if (!context->sources.empty()) sent.sources = context->sources;
  co_await storeSent(context, std::move(sent));
  co_return ChatSent{submitted.txId, context->conversationId};
}

asio::awaitable<void> ChatSession::storeSent(std::shared_ptr<SendContext> context, ChatMessage message) {
  const int64_t now = message.sentAt;
  auto place = [&](ChatList& list) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const ChatConversation& c) { return c.id == context->conversationId; });
    if (it != list.end()) {
      it->messages.push_back(message);
      it->updatedAt = now;
      return;
    }
    ChatConversation conversation{context->conversationId, conversationTitle(message.question), now, now, {message}};
    list.insert(list.begin(), std::move(conversation));
  };
  auto holdsThisKeysList = [&] { return open_ && loaded_ && key_ && key_->address == context->address; };
  if (holdsThisKeysList()) {
    place(list_);
    if (context->keyEpoch == keyEpoch_) {
      selected_ = context->conversationId;
      tick_ = now;
    }
    listChanged();
    co_return;
  }
  // The chat was closed or locked while the request went out: the paid
  // request still belongs in the store, or its answer could never be read.
  ChatList stored =
      (co_await loadChatsOnWorker(*setup_.store, setup_.worker, context->address, context->privateKeyHex)).list;
  place(stored);
  co_await saveChatsOnWorker(*setup_.store, saveOrder_, setup_.worker, context->address, context->privateKeyHex,
                             std::move(stored));
  // A chat opened again meanwhile may have read the store before this write.
  if (holdsThisKeysList() && !containsMessage(list_, message.id)) {
    place(list_);
    listChanged();
  }
}

// --- snapshot ---

json ChatSession::snapshot() const {
  if (!open_) return nullptr;
  if (!conversationsJson_) conversationsJson_ = conversationsSnapshot(list_, listShown_);
  if (!selectedJson_ || selectedJson_->first != selected_) {
    const ChatConversation* shown = selected_ ? findConversation(*selected_) : nullptr;
    selectedJson_.emplace(selected_, shown ? conversationSnapshot(*shown) : json(nullptr));
  }
  json tiers = json::array();
  for (size_t tier = 0; tier < kChatTierCount; ++tier) {
    const inference::InferenceModel& model = chatTierModel(tier);
    const std::optional<size_t> miners = tierMiners(tier);
    tiers.push_back({{"tier", tier},
                     {"model", std::string(model.key)},
                     {"modelName", modelDisplayName(model.key)},
                     {"rewardTavi", std::to_string(model.flatRewardTavi)},
                     {"costTavi", std::to_string(chatMessageCost(tier))},
                     {"miners", miners ? json(*miners) : json(nullptr)}});
  }
  const ChatEngineStatus status = setup_.engine->status();
  const std::string relayOrigin = relayOriginFor(status, explorerBase_);
  std::string relayHost;
  try {
    relayHost = engine::parseHttpUrl(relayOrigin).host;
  } catch (const std::exception&) {
    relayHost = relayOrigin;
  }
  return {{"keyError", optionalJson(keyError_)},
          {"address", key_ ? json(key_->address) : json(nullptr)},
          {"loaded", loaded_},
          {"conversations", *conversationsJson_},
          {"conversationCount", list_.size()},
          {"selectedId", optionalJson(selected_)},
          {"selected", selectedJson_->second},
          {"tier", tier_},
          {"tierPicked", tierPicked_},
          {"tiers", std::move(tiers)},
          {"activationDaa", std::to_string(inference::privateInferenceActivationDaa(status.networkId))},
          {"privateActive", privateInferenceActive(status.networkId, status.nodeDaa)},
          {"sending", sending_},
          {"searching", searching_},
          {"errorLine", optionalJson(errorLine_)},
          {"historyNotice", optionalJson(historyNotice_)},
          {"webMode", std::string(webModeText(webMode_))},
          {"relayHost", relayHost},
          {"explorerBase", explorerBase_},
          {"tick", tick_ ? json(*tick_) : json(nullptr)}};
}

}  // namespace tavro::chat
