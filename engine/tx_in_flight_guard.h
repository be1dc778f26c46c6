// Holds the engine's txInFlight flag for one transaction.
#pragma once

#include "engine/wallet_engine.h"

namespace tavro::engine {

// Sets txInFlight and clears it however the operation ends; emits on both
// changes so the screens see the flag.
class TxInFlightGuard {
 public:
  explicit TxInFlightGuard(WalletEngine& engine) : engine_(engine) {
    engine_.mutableState().txInFlight = true;
    engine_.emit();
  }
  ~TxInFlightGuard() {
    engine_.mutableState().txInFlight = false;
    engine_.emit();
  }
  TxInFlightGuard(const TxInFlightGuard&) = delete;
  TxInFlightGuard& operator=(const TxInFlightGuard&) = delete;

 private:
  WalletEngine& engine_;
};

}  // namespace tavro::engine
