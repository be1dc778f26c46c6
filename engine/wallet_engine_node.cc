// Which node the engine uses.
#include "engine/wallet_engine.h"

namespace tavro::engine {

boost::asio::awaitable<void> WalletEngine::setNode(NodeSettings settings) {
  requireSdk();
  std::string endpoint = settings.endpoint();
  // Same endpoint, wallet built and not open: only the network id and settings change, with no
  // lock, rebuild or emit.
  if (state_.wallet && state_.walletEndpoint == endpoint && !isOpen()) {
    state_.networkId = settings.networkId;
    state_.nodeSettings = std::move(settings);
    co_return;
  }
  // Any other case locks an open wallet first, then drops the wallet and rebuilds it from the
  // settings.
  if (isOpen()) co_await lock();
  state_.networkId = settings.networkId;
  state_.nodeSettings = settings;
  state_.wallet.reset();
  buildWallet(settings);
  emit();
}

void WalletEngine::stopStatusPoll() { cancelTimer(pollTimer_); }

}  // namespace tavro::engine
