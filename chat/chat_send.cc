/*
 * Carries one chat message from the page to a paid, sealed inference request and into the chat
 * list. send checks the view, marks it sending and copies what the send needs into a Sending.
 * submit then reads network figures and the miner list, picks recipients, checks the length and
 * gives the engine a seal callback. The callback builds the prompt only once outpoints are known,
 * since the seed, recipients and envelope limit follow from them, and leaves its results in a
 * shared SealedFacts for submit. View changes are skipped once the open epoch has moved, so a send
 * that outlives a close leaves a reopened chat alone.
 */
#include "chat/chat_send.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <array>
#include <exception>
#include <span>
#include <vector>

#include "chat/chat_prompt.h"
#include "chat/history_fit.h"
#include "chat/prompt_materials.h"
#include "chat/text_units.h"
#include "engine/support/messages.h"
#include "inference/models.h"
#include "inference/recipients.h"
#include "inference/sealed_budget.h"
#include "inference/sealed_envelope.h"
#include "inference/utf8_text.h"
#include "sdk/hex.h"
#include "sdk/random.h"

// g++ 12 takes the coroutine frame's own sized delete of this unit's larger
// coroutines for a mismatch with its allocation (a known false positive).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace tavro::chat {
namespace {

namespace asio = boost::asio;
using nlohmann::json;

// Room kept beside the message within the tier's prompt budget.
constexpr size_t kMessageSlackBytes = 1'024;
// Extra reads of the provider list while the tier's cohort is empty, so at most three reads in
// all.
constexpr int kMinerListRetries = 2;

std::string newConversationId() {
  std::array<uint8_t, 8> bytes{};
  sdk::randomBytes(bytes);
  return sdk::toHex(bytes);
}

// Fetches the network figures of a send; none when they cannot be had.
asio::awaitable<std::optional<json>> infoOrNone(std::shared_ptr<ChatExplorer> explorer) {
  // Missing figures only thin the prompt materials, so any failure here becomes none, unlike the
  // provider list, whose failure ends the send.
  try {
    co_return co_await explorer->info();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

// What the seal step learns of the request it seals.
struct SealedFacts {
  // Filled by the seal callback only after sealing succeeds; submit reads it once the submission
  // has returned.
  std::string seedHex;
  size_t recipients = 0;
  size_t contextUsed = 0;
  uint64_t maxTokens = 0;
  std::string factsBlock;
  std::vector<ChatSource> sources;
};

// The seal callback of a send: seed from the first outpoint, recipients,
// the prompt within the envelope's limit, sealed under the request's root key.
engine::SealCallback sealStep(std::shared_ptr<SealedFacts> facts, sdk::SecretString privateKeyHex,
                              std::shared_ptr<PromptMaterials> materials, TierRecipients keys,
                              ChatSendRequest request, std::vector<Exchange> exchanges, size_t tier) {
  const inference::InferenceModel& model = chatTierModel(tier);
  // Everything is captured by value, so the callback does not depend on the Sending or on the
  // caller's request staying alive.
  return [facts, privateKeyHex, materials, keys, request, exchanges, tier, reward = model.flatRewardTavi,
          modelIdHex = std::string(model.modelIdHex)](
             std::vector<engine::SealOutpoint> outpoints) -> asio::awaitable<std::string> {
    if (outpoints.empty()) throw engine::EngineError(engine::kNoSpendableCoins);
    // The seed comes from the first outpoint, and both the recipient choice and the root key
    // follow from it.
    const inference::RequestSeed seed =
        inference::requestSeedFromOutpoint(outpoints.front().transactionId, outpoints.front().index);
    std::vector<std::string> recipients = inference::selectRecipients(seed, keys.cohort, keys.window);
    // The envelope limit depends on the recipient count and the outpoint count, which is why the
    // prompt can only be built here, inside the seal step.
    const size_t envelopeLimit =
        inference::maxSealedPromptBytes(recipients.size(), inference::sealedPayloadBudget(outpoints.size()));
    ChatPromptRequest promptRequest{request.message, exchanges, tier, request.continuation, envelopeLimit,
                                    std::chrono::system_clock::now()};
    ChatPrompt prompt = co_await buildChatPrompt(std::move(promptRequest), *materials);
    const inference::RootKey rootKey = inference::deriveRequestRootKey(privateKeyHex.view(), seed);
    inference::SealParams params;
    params.modelIdHex = modelIdHex;
    params.maxTokens = static_cast<int64_t>(prompt.answerTokenCap);
    params.inferenceRewardTavi = reward;
    params.priorityFeeTavi = inference::MIN_PRIORITY_FEE_TAVI;
    // The envelope takes prompt.sealed, the compressed form when one was needed, not the plain
    // text.
    params.prompt.assign(prompt.sealed.begin(), prompt.sealed.end());
    params.recipientsHex = recipients;
    params.rootKey = rootKey.span();
    std::string payload = inference::sealInferenceRequest(params);
    facts->seedHex = sdk::toHex(seed);
    facts->recipients = recipients.size();
    facts->contextUsed = prompt.exchangesUsed;
    facts->maxTokens = prompt.answerTokenCap;
    facts->factsBlock = std::move(prompt.factsBlock);
    facts->sources = std::move(prompt.sources);
    co_return payload;
  };
}

}  // namespace

// message is the typed text with its search command removed and then trimmed; typed keeps the
// repaired text whole, search command included.
ChatSendRequest typedRequest(std::string typed) {
  // The page's text may hold broken sequences; the prompt and the store never do.
  typed = inference::utf8WithReplacement(std::span(reinterpret_cast<const uint8_t*>(typed.data()), typed.size()));
  std::string message(trimText(stripSearchCommand(typed)));
  return {std::move(message), std::move(typed), false};
}

// Both message and typed are the fixed continuation text, and the flag makes buildChatPrompt skip
// facts and web results.
ChatSendRequest continuationRequest() { return {kContinuationMessage, kContinuationMessage, true}; }

// One send as it goes: what it was asked, and what it took when it started.
struct ChatSender::Sending {
  ChatSendRequest request;
  size_t tier = 0;
  // Compared again in later steps to tell whether the chat was closed and reopened, or its key
  // changed, since the send began.
  uint64_t openEpoch = 0;
  uint64_t keyEpoch = 0;
  // Copied at the start, so the send keeps this key and address whatever the steps hold later.
  ChatIdentity key;
  std::string conversationId;
  std::vector<Exchange> exchanges;
  std::optional<ChatMessage> lastMessage;
  std::shared_ptr<ChatExplorer> explorer;
};

asio::awaitable<ChatSent> ChatSender::send(ChatSendRequest request) {
  if (!view_.isOpen()) throw engine::EngineError(engine::kChatNotOpen);
  const size_t tier = view_.tier();
  // A refusal reaches the error line only when no send is running, so it does not overwrite the
  // line of one in flight; it is thrown either way.
  if (std::optional<engine::EngineError> refusal = steps_.refusal(request, tier)) {
    if (!view_.sending()) {
      view_.setErrorLine(refusal->what());
      steps_.viewChanged();
    }
    throw *refusal;
  }

  view_.setSending(true);
  view_.setErrorLine(std::nullopt);
  steps_.viewChanged();
  auto sending = std::make_shared<Sending>();
  sending->request = std::move(request);
  sending->tier = tier;
  sending->openEpoch = view_.openEpoch();
  sending->keyEpoch = steps_.keyEpoch();
  sending->key = *steps_.key();
  // With no conversation selected, the message starts a new one under a fresh random 16-character
  // hex id.
  sending->conversationId = view_.selectedId() ? *view_.selectedId() : newConversationId();
  if (const ChatConversation* conversation = view_.selected()) {
    sending->exchanges = exchangesOf(*conversation);
    if (!conversation->messages.empty()) sending->lastMessage = conversation->messages.back();
  }
  sending->explorer = steps_.explorer();

  // The failure is kept and rethrown after the reset below, so the sending and searching marks are
  // cleared on success and failure alike.
  std::exception_ptr failure;
  ChatSent sent;
  try {
    sent = co_await submit(sending);
  } catch (const std::exception& e) {
    failure = std::current_exception();
    if (sending->openEpoch == view_.openEpoch()) view_.setErrorLine(e.what());
  }
  // Only the view of the same open epoch is reset; a chat closed and reopened meanwhile keeps its
  // own state.
  if (sending->openEpoch == view_.openEpoch()) {
    view_.setSending(false);
    view_.setSearching(false);
    steps_.viewChanged();
  }
  if (failure) std::rethrow_exception(failure);
  co_return sent;
}

asio::awaitable<json> ChatSender::fetchProviders(ChatExplorer& explorer, size_t tier) {
  json list = co_await explorer.aiProviders();
  // Each retry waits minerRetryWait on the setup executor before reading again; the loop stops as
  // soon as the tier has cohort keys.
  for (int retry = 0; retry < kMinerListRetries && tierEscrowKeys(list, "cohort", tier).empty(); ++retry) {
    asio::steady_timer wait(setup_.executor, setup_.minerRetryWait);
    co_await wait.async_wait(asio::use_awaitable);
    list = co_await explorer.aiProviders();
  }
  co_return list;
}

// The steps after readiness: figures and miners, the length, the materials,
// the sealed submission and the message kept. Throws every failure.
asio::awaitable<ChatSent> ChatSender::submit(std::shared_ptr<Sending> sending) {
  const size_t tier = sending->tier;
  const ChatSendRequest& request = sending->request;
  const std::string modelName = modelDisplayName(CHAT_TIER_MODELS[tier]);
  const uint64_t openEpoch = sending->openEpoch;
  std::shared_ptr<ChatExplorer> explorer = sending->explorer;
  std::optional<json> info = co_await infoOrNone(explorer);
  json providers = co_await fetchProviders(*explorer, tier);
  const int64_t fetchedAt = setup_.nowMs();
  // The miner display and the recipient choice get the same fetch time; the display is updated
  // only for the same open epoch.
  if (openEpoch == view_.openEpoch()) steps_.showMiners(explorer, providers, fetchedAt);
  std::optional<TierRecipients> keys = steps_.recipients(providers, tier, fetchedAt);
  if (!keys) {
    throw engine::EngineError(engine::ErrorKind::NotFound,
                              "No miner is serving " + modelName + " right now. Nothing has been sent.");
  }
  // A budget of 8,192 bytes, for instance, lets a message of up to 7,168 bytes through.
  const size_t limit = promptByteBudget(tier) - kMessageSlackBytes;
  if (request.message.size() > limit) {
    throw engine::EngineError(engine::ErrorKind::InvalidInput,
                              "This message is too long for " + modelName + ": " +
                                  std::to_string(request.message.size()) + " bytes, about " + std::to_string(limit) +
                                  " fit in its context. Nothing has been sent.");
  }

  ChatPromptMaterialsSetup materialsSetup;
  materialsSetup.explorer = explorer.get();
  materialsSetup.get = setup_.relayGet;
  materialsSetup.relayOrigin = steps_.relayOrigin();
  materialsSetup.typedText = request.typed;
  materialsSetup.webMode = view_.webMode();
  materialsSetup.lastMessage = sending->lastMessage;
  materialsSetup.providers = providers;
  materialsSetup.info = info;
  // These callbacks reach the view only while the open epoch is unchanged.
  materialsSetup.searching = [this, openEpoch](bool on) {
    if (openEpoch != view_.openEpoch()) return;
    view_.setSearching(on);
    steps_.viewChanged();
  };
  materialsSetup.searchFailed = [this, openEpoch](const std::string& line) {
    if (openEpoch != view_.openEpoch()) return;
    view_.setErrorLine(line);
    steps_.viewChanged();
  };
  auto materials = std::make_shared<ChatPromptMaterials>(std::move(materialsSetup));
  auto sealed = std::make_shared<SealedFacts>();

  engine::SealedInferenceRequest sealedRequest;
  // These are the same reward and minimum priority fee that the seal callback writes into its
  // parameters.
  sealedRequest.rewardTavi = chatTierModel(tier).flatRewardTavi;
  sealedRequest.feeTavi = inference::MIN_PRIORITY_FEE_TAVI;
  sealedRequest.seal =
      sealStep(sealed, sending->key.privateKeyHex, materials, *keys, request, sending->exchanges, tier);
  engine::SealedSubmission submitted = co_await setup_.engine->submitSealedInference(std::move(sealedRequest));

  ChatMessage message;
  // The transaction id serves as the message id, which keep later uses to spot a duplicate.
  message.id = submitted.txId;
  message.question = request.message;
  message.model = std::string(CHAT_TIER_MODELS[tier]);
  message.maxTokens = sealed->maxTokens;
  message.costTavi = chatMessageCost(tier);
  message.sentAt = setup_.nowMs();
  message.seedHex = sealed->seedHex;
  message.recipients = sealed->recipients;
  message.contextUsed = sealed->contextUsed;
  message.status = kStatusPending;
  if (!sealed->factsBlock.empty()) message.factsBytes = sealed->factsBlock.size();
  if (!sealed->sources.empty()) message.sources = sealed->sources;
  co_await keep(*sending, std::move(message));
  co_return ChatSent{submitted.txId, sending->conversationId};
}

// True only while the open, loaded list belongs to the same address as the send's key.
bool ChatSender::holdsListOf(const std::string& address) const {
  return view_.isOpen() && view_.loaded() && steps_.key() && steps_.key()->address == address;
}

asio::awaitable<void> ChatSender::keep(const Sending& sending, ChatMessage message) {
  // When that list is held, the message joins it and listChanged follows; the third argument says
  // whether the key epoch is unchanged since the start.
  if (holdsListOf(sending.key.address)) {
    view_.addSent(sending.conversationId, message, sending.keyEpoch == steps_.keyEpoch());
    steps_.listChanged();
    co_return;
  }
  // The chat was closed or locked while the request went out: the paid
  // request still belongs in the store, or its answer could never be read.
  co_await setup_.saves->addToRecord(sending.key, sending.conversationId, message);
  // A chat opened again meanwhile may have read the store before this write.
  if (holdsListOf(sending.key.address) && !holdsMessage(view_.list(), message.id)) {
    view_.addSent(sending.conversationId, message, false);
    steps_.listChanged();
  }
}

}  // namespace tavro::chat
