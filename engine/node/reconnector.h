// Brings an SDK wallet's dropped connection back, one attempt at a time:
// the status poll and the lookups of lost submissions share it, so they
// never connect the same wallet twice at once. The SDK wallet does not
// reconnect by itself. Used on one executor's thread only.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <memory>

#include "sdk/wallet.h"

namespace tavro::engine {

class Reconnector {
 public:
  // Whether an attempt is under way; callers then wait for it instead.
  bool running() const { return *running_; }
  // Connects `wallet` again; throws the connection's failure. The attempt
  // owns what it touches, so it may outlive this object.
  boost::asio::awaitable<void> attempt(std::shared_ptr<sdk::Wallet> wallet);

 private:
  std::shared_ptr<bool> running_ = std::make_shared<bool>(false);
};

}  // namespace tavro::engine
