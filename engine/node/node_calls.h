// Node calls through an SDK wallet that hold the wallet they ask: withTimeout
// (with_timeout.h) lets a call outlive its caller, so a call must own what
// it touches. Without a wallet they fail with "Wallet not ready.".
#pragma once

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>
#include <vector>

#include "sdk/rpc/messages.h"
#include "sdk/wallet.h"

namespace tavro::engine {

boost::asio::awaitable<sdk::GetServerInfoResponse> serverInfoVia(std::shared_ptr<sdk::Wallet> wallet);

boost::asio::awaitable<sdk::GetUtxosByAddressesResponse> utxosVia(std::shared_ptr<sdk::Wallet> wallet,
                                                                  std::vector<std::string> addresses);

}  // namespace tavro::engine
