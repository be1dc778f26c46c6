/*
 * Each call takes its wallet by shared_ptr, keeping the wallet alive while the coroutine runs,
 * even after its caller is gone.
 */
#include "engine/node/node_calls.h"

#include "engine/support/engine_error.h"
#include "engine/support/messages.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine {

boost::asio::awaitable<sdk::GetServerInfoResponse> serverInfoVia(std::shared_ptr<sdk::Wallet> wallet) {
  // Asio coroutines start lazily, so this throw reaches whoever awaits the call.
  if (!wallet) throw EngineError(kWalletNotReady);
  co_return co_await wallet->rpc().getServerInfo();
}

boost::asio::awaitable<sdk::GetUtxosByAddressesResponse> utxosVia(std::shared_ptr<sdk::Wallet> wallet,
                                                                  std::vector<std::string> addresses) {
  if (!wallet) throw EngineError(kWalletNotReady);
  co_return co_await wallet->rpc().getUtxosByAddresses(std::move(addresses));
}

}  // namespace tavro::engine
