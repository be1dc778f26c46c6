// The one door tests have into the engine's insides: its state and the
// internal steps that set up a scenario no operation reaches quickly (an
// account adopted without a wallet file, a run that never ends, a poll
// started by hand). Production code has no such door.
#pragma once

#include <string>
#include <vector>

#include "engine/wallet_engine.h"

namespace tavro::engine {

class EngineTestPeer {
 public:
  static EngineState& state(WalletEngine& engine) { return engine.state_; }
  static void adoptAccount(WalletEngine& engine, const sdk::AccountDescriptor& descriptor) {
    engine.adoptAccount(descriptor);
  }
  static void buildWallet(WalletEngine& engine, const NodeSettings& settings) { engine.buildWallet(settings); }
  static void derivePubGens(WalletEngine& engine, const std::string& password) { engine.derivePubGens(password); }
  static boost::asio::awaitable<void> connectActivateScan(WalletEngine& engine, std::string accountId) {
    return engine.connectActivateScan(std::move(accountId));
  }
};

}  // namespace tavro::engine
