// Holds the engine's txInFlight flag for one transaction.
#pragma once

#include <memory>

#include "engine/wallet_engine.h"

namespace tavro::engine {

// Sets txInFlight and clears it however the operation ends; emits on both
// changes so the screens see the flag. Holds the engine weakly: a coroutine
// destroyed after its engine (at shutdown) leaves it alone.
class TxInFlightGuard {
 public:
  explicit TxInFlightGuard(WalletEngine& engine) : engine_(engine), alive_(engine.alive_) {
    engine_.state_.txInFlight = true;
    engine_.emit();
  }
  ~TxInFlightGuard() {
    if (alive_.expired()) return;
    engine_.state_.txInFlight = false;
    engine_.emit();
  }
  TxInFlightGuard(const TxInFlightGuard&) = delete;
  TxInFlightGuard& operator=(const TxInFlightGuard&) = delete;

 private:
  WalletEngine& engine_;
  std::weak_ptr<bool> alive_;
};

}  // namespace tavro::engine
