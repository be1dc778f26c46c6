/*
 * Runs the chat for the wallet on the engine's executor. It subscribes to engine changes and
 * reacts to each one: it closes when the engine closes, opens a new explorer for a new network,
 * and re-reads the chat key for a new account. The chat key decides the stored list, which
 * loadList reads and listChanged writes back through ChatSaves. The sender and the answer poll
 * reach the key, explorer and miner lists through the step interfaces. Async work captures the
 * open epoch, key epoch or explorer it started with and drops its result once that no longer
 * matches.
 */
#include "chat/chat_session.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "engine/support/messages.h"
#include "tavro/build_settings.h"

namespace tavro::chat {
namespace {

namespace asio = boost::asio;
using nlohmann::json;

constexpr char kStoreRefused[] = "The wallet refused to store the conversation: it will be lost when the chat closes.";
constexpr char kHistoryNotReadNow[] =
    "The chat history could not be read from local storage just now. Nothing was changed; close and open the chat to "
    "try again.";

}  // namespace

// Members are built in declaration order, so setup_ is filled before the timer, saves, poll and
// sender read its fields; the sender gets its own setup built from those fields.
ChatSession::ChatSession(ChatSessionSetup setup)
    : setup_(std::move(setup)),
      minerTimer_(setup_.executor),
      saves_(*setup_.store, setup_.worker),
      poll_(setup_.executor, view_, *this, setup_.pollInterval, setup_.nowMs),
      sender_({setup_.engine, &saves_, setup_.executor, setup_.relayGet, setup_.nowMs, setup_.minerRetryWait}, view_,
              *this) {
  // Subscribing last means no change callback reaches a half-built session.
  unsubscribe_ = setup_.engine->subscribe([this] { onEngineChange(); });
}

ChatSession::~ChatSession() {
  // Dropping the subscription keeps the engine from calling onEngineChange on a destroyed session.
  if (unsubscribe_) unsubscribe_();
}

// --- open, close, key and list ---

void ChatSession::open() {
  // Opening twice does nothing, so the miner loop and key load start once per open.
  if (view_.isOpen()) return;
  view_.open(readWebMode(*setup_.store));
  // The explorer must exist before startMinerLoop, which binds its loop to the current explorer.
  setExplorerFor(setup_.engine->status());
  startMinerLoop();
  refreshKey();
  viewChanged();
}

void ChatSession::close() {
  if (!view_.isOpen()) return;
  view_.close();
  // Bumping the key epoch makes any list load or save still in flight drop its result instead of
  // showing it in a closed chat.
  ++keyEpoch_;
  // Cancelling wakes the miner loop's wait so it re-checks its conditions and can leave.
  minerTimer_.cancel();
  poll_.stop();
  key_.reset();
  keyError_.reset();
  viewChanged();
}

void ChatSession::setExplorerFor(const ChatEngineStatus& status) {
  explorerBase_ = setup_.engine->webOrigin();
  explorer_ = setup_.makeExplorer(explorerBase_);
  // A new explorer's miners are unknown until fetched, so the old list is dropped and tierMiners
  // reports none for every tier meanwhile.
  providers_.reset();
  // Recording the network here lets onEngineChange tell a network switch from any other change.
  seen_.networkId = status.networkId;
}

void ChatSession::onEngineChange() {
  if (!view_.isOpen()) return;
  const ChatEngineStatus status = setup_.engine->status();
  // Acting inside the engine's emit would re-enter it: act right after.
  if (!status.open) {
    // The epoch captured now makes the posted close do nothing if the chat was closed and reopened
    // before it runs.
    asio::post(setup_.executor, [this, epoch = view_.openEpoch()] {
      if (epoch == view_.openEpoch()) close();
    });
    return;
  }
  if (status.networkId != seen_.networkId) {
    // A network switch replaces the explorer, so the old miner loop no longer matches explorer_
    // and ends; a new loop starts and the key is read again.
    asio::post(setup_.executor, [this, epoch = view_.openEpoch()] {
      if (epoch != view_.openEpoch()) return;
      setExplorerFor(setup_.engine->status());
      startMinerLoop();
      refreshKey();
      viewChanged();
    });
    return;
  }
  if (status.accountId != seen_.accountId || status.firstReceiveAddress != seen_.firstReceiveAddress) {
    // seen_ is updated before posting so further emits for the same account do not post the
    // refresh again.
    seen_.accountId = status.accountId;
    seen_.firstReceiveAddress = status.firstReceiveAddress;
    asio::post(setup_.executor, [this, epoch = view_.openEpoch()] {
      if (epoch != view_.openEpoch()) return;
      refreshKey();
      viewChanged();
    });
  }
}

void ChatSession::refreshKey() {
  const ChatEngineStatus status = setup_.engine->status();
  seen_.accountId = status.accountId;
  seen_.firstReceiveAddress = status.firstReceiveAddress;
  std::optional<ChatIdentity> next;
  // The old error is cleared first so a key that is now available hides it; on a throw `next`
  // stays empty and the error and its kind feed refusal and the snapshot.
  keyError_.reset();
  try {
    next = setup_.engine->chatKey();
  } catch (const std::exception& e) {
    keyError_ = e.what();
    keyErrorKind_ = engine::kindOf(e);
  }
  // Keys compare by address and private key; when unchanged, or still absent, the list and epoch
  // stay as they are and nothing reloads.
  const bool same = next && key_ && next->address == key_->address &&
                    next->privateKeyHex.view() == key_->privateKeyHex.view();
  if (same || (!next && !key_)) return;
  key_ = std::move(next);
  // Every real change, losing the key included, bumps the epoch and forgets the list; a new key
  // then loads its own list.
  ++keyEpoch_;
  view_.forgetList();
  if (!key_) return;
  asio::co_spawn(setup_.executor, loadList(keyEpoch_), asio::detached);
}

asio::awaitable<void> ChatSession::loadList(uint64_t keyEpoch) {
  StoredChats stored;
  bool unreadable = false;
  try {
    stored = co_await saves_.load(*key_);
  } catch (const std::exception&) {
    unreadable = true;
  }
  // The key may have changed or gone while the load awaited; then the result belongs to another
  // key and is dropped.
  if (keyEpoch != keyEpoch_ || !key_) co_return;
  if (unreadable) {
    // Not loaded, so nothing is saved over the record; a send still stores
    // its message by reading the record again.
    view_.setErrorLine(kHistoryNotReadNow);
    viewChanged();
    co_return;
  }
  // Showing the loaded list and then calling listChanged writes it back at once and starts the
  // answer poll for any pending messages.
  view_.showLoaded(std::move(stored.list), stored.setAside);
  listChanged();
}

void ChatSession::listChanged() {
  viewChanged();
  // The save runs only for a loaded list, so a list that failed to load is never written over the
  // stored record; key and list go by value so the coroutine keeps its own copies.
  if (view_.loaded() && key_) asio::co_spawn(setup_.executor, saveList(*key_, view_.list()), asio::detached);
  // ensure runs on every list change so a newly pending message gets polled.
  poll_.ensure();
}

asio::awaitable<void> ChatSession::saveList(ChatIdentity key, ChatList list) {
  // The epoch is taken before awaiting so a refusal arriving after a key change or close shows no
  // error line.
  const uint64_t keyEpoch = keyEpoch_;
  bool refused = false;
  try {
    co_await saves_.save(key, std::move(list));
  } catch (const std::exception&) {
    refused = true;
  }
  if (refused && keyEpoch == keyEpoch_) {
    view_.setErrorLine(kStoreRefused);
    viewChanged();
  }
}

// --- screen actions ---

void ChatSession::select(const std::string& conversationId) {
  view_.select(conversationId);
  viewChanged();
}

void ChatSession::showMoreConversations() {
  view_.showMore();
  viewChanged();
}

void ChatSession::newChat() {
  view_.newChat();
  viewChanged();
}

void ChatSession::deleteConversation(const std::string& conversationId) {
  // listChanged runs only when remove reports the id was there, so an unknown id neither saves nor
  // pushes.
  if (view_.remove(conversationId)) listChanged();
}

void ChatSession::setTier(int64_t tier) {
  view_.pickTier(tier);
  viewChanged();
}

void ChatSession::setWebMode(WebMode mode) {
  view_.setWebMode(mode);
  writeWebMode(*setup_.store, mode);
  viewChanged();
}

// --- miner lists ---

std::array<std::optional<size_t>, kChatTierCount> ChatSession::tierMiners() const {
  std::array<std::optional<size_t>, kChatTierCount> miners{};
  // Without a list every tier reports none, which the snapshot shows as unknown rather than as
  // zero miners.
  if (!providers_) return miners;
  const std::array<size_t, kChatTierCount> counts = minerCountsByTier(*providers_);
  for (size_t tier = 0; tier < kChatTierCount; ++tier) miners[tier] = counts[tier];
  return miners;
}

void ChatSession::startMinerLoop() {
  // Cancelling wakes any previous loop from its wait; it then finds the explorer or open epoch
  // changed and ends, leaving one loop fetching.
  minerTimer_.cancel();
  asio::co_spawn(setup_.executor, minerLoop(view_.openEpoch()), asio::detached);
}

asio::awaitable<void> ChatSession::minerLoop(uint64_t openEpoch) {
  std::shared_ptr<ChatExplorer> explorer = explorer_;
  // The loop belongs to one open and one explorer; it checks both before and after each fetch
  // because either can change while it awaits.
  while (openEpoch == view_.openEpoch() && explorer == explorer_) {
    co_await refreshMiners();
    if (openEpoch != view_.openEpoch() || explorer != explorer_) break;
    minerTimer_.expires_after(setup_.minerRefresh);
    boost::system::error_code ignored;
    // The wait's error is ignored: a cancel only ends the wait early, and the loop condition
    // decides whether to go on.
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
  // The list is discarded when the chat closed or the explorer was replaced during the fetch, so a
  // list from an old network never shows.
  if (!view_.isOpen() || explorer != explorer_) co_return;
  providers_ = list;
  // Cohorts are remembered with the fetch time, as recipients later passes the time of the list a
  // send uses.
  rememberCohorts(cohortCache_, list, setup_.nowMs());
  view_.followMiners(minerCountsByTier(list));
  viewChanged();
}

void ChatSession::showMiners(const std::shared_ptr<ChatExplorer>& explorer, const json& providers,
                             int64_t fetchedAt) {
  // A send's list is taken only while it came from the current explorer.
  if (explorer != explorer_) return;
  providers_ = providers;
  rememberCohorts(cohortCache_, providers, fetchedAt);
  viewChanged();
}

std::optional<TierRecipients> ChatSession::recipients(const json& providers, size_t tier, int64_t fetchedAt) {
  return recipientsForSend(cohortCache_, providers, tier, fetchedAt);
}

// --- polling and sending ---

asio::awaitable<void> ChatSession::pollPass() { co_await poll_.pass(); }

asio::awaitable<ChatSent> ChatSession::send(std::string typed) {
  co_return co_await sender_.send(typedRequest(std::move(typed)));
}

asio::awaitable<ChatSent> ChatSession::sendContinuation() { co_return co_await sender_.send(continuationRequest()); }

std::optional<engine::EngineError> ChatSession::refusal(const ChatSendRequest& request, size_t tier) const {
  const ChatEngineStatus status = setup_.engine->status();
  SendReadiness readiness;
  readiness.hasKey = key_.has_value();
  readiness.keyError = keyError_;
  readiness.keyErrorKind = keyErrorKind_;
  readiness.message = request.message;
  readiness.sending = view_.sending();
  readiness.networkId = status.networkId;
  readiness.nodeDaa = status.nodeDaa;
  // tier must be below kChatTierCount, as it indexes the tier arrays and CHAT_TIER_MODELS; the
  // miner count is none while no list is known.
  readiness.tierMiners = tierMiners()[tier];
  readiness.modelName = modelDisplayName(CHAT_TIER_MODELS[tier]);
  readiness.matureTavi = status.matureTavi;
  readiness.costTavi = chatMessageCost(tier);
  readiness.continuation = request.continuation;
  return sendRefusal(readiness);
}

// The search relay: the maker's mainnet host, the bench's own on devnet.
std::string ChatSession::relayOrigin() const {
  return setup_.engine->status().networkId == "devnet" ? explorerBase_ : std::string(build::kWebOriginMainnet);
}

// --- snapshot ---

json ChatSession::snapshot() const {
  if (!view_.isOpen()) return nullptr;
  ChatSnapshotFacts facts;
  if (key_) facts.address = key_->address;
  facts.keyError = keyError_;
  facts.status = setup_.engine->status();
  facts.tierMiners = tierMiners();
  facts.relayOrigin = relayOrigin();
  facts.explorerBase = explorerBase_;
  // snapshot_ is mutable because render caches the list JSON across calls of this const method.
  return snapshot_.render(view_, facts);
}

}  // namespace tavro::chat
