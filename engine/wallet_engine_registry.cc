// The wallet file and its wallets.
#include "engine/wallet_engine.h"

namespace tavro::engine {

boost::asio::awaitable<bool> WalletEngine::exists() {
  ensureWallet();
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  co_return co_await wallet->exists("main");
}

}  // namespace tavro::engine
