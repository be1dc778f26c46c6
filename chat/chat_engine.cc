/*
 * Adapts the wallet engine to the chat. status copies a snapshot of the engine's state, and
 * chatKey copies the key's address and hex secret into a ChatIdentity. Submission, subscription,
 * change notification and the web origin pass straight through to the engine, while
 * lostTransactions rebuilds its set from the local activity on each call.
 */
#include "chat/chat_engine.h"

#include "engine/wallet_engine.h"

namespace tavro::chat {

ChatEngineStatus WalletChatEngine::status() const {
  const engine::EngineState& state = engine_.state();
  ChatEngineStatus status;
  status.open = engine_.isOpen();
  status.accountId = state.accountId;
  status.networkId = state.networkId;
  // An empty address list leaves firstReceiveAddress default-constructed.
  if (!state.receiveAddresses.empty()) status.firstReceiveAddress = state.receiveAddresses.front();
  status.nodeDaa = state.nodeDaa;
  status.matureTavi = state.balance.mature;
  return status;
}

ChatIdentity WalletChatEngine::chatKey() {
  const engine::ChatKey& key = engine_.chatKey();
  // The secret is copied into a new SecretString, so the identity holds no reference to the
  // engine's key.
  return {key.address, sdk::SecretString(std::string(key.privateKeyHex.view()))};
}

boost::asio::awaitable<engine::SealedSubmission> WalletChatEngine::submitSealedInference(
    engine::SealedInferenceRequest request) {
  co_return co_await engine_.submitSealedInference(std::move(request));
}

std::function<void()> WalletChatEngine::subscribe(std::function<void()> listener) {
  return engine_.subscribe(std::move(listener));
}

void WalletChatEngine::emitChange() { engine_.emit(); }

std::string WalletChatEngine::webOrigin() const { return engine_.webOrigin(); }

std::set<std::string> WalletChatEngine::lostTransactions() const {
  std::set<std::string> lost;
  // The activity is read again on every call, and a repeated id appears only once in the set.
  for (const engine::ActivityEntry& entry : engine_.readLocalActivity()) {
    if (entry.notConfirmed) lost.insert(entry.id);
  }
  return lost;
}

}  // namespace tavro::chat
