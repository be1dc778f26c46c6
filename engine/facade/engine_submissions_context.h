// The engine as its submissions see it: the SDK wallet, the open account,
// the consolidation run and the engine's change events and log.
#pragma once

#include "engine/spend/submissions.h"
#include "engine/wallet_engine.h"

namespace tavro::engine {

class EngineSubmissionsContext : public SubmissionsContext {
 public:
  explicit EngineSubmissionsContext(WalletEngine& engine) : engine_(engine) {}

  std::shared_ptr<sdk::Wallet> sdkWallet() const override { return engine_.state_.wallet; }
  std::optional<std::string> accountId() const override { return engine_.state_.accountId; }
  ConsolidateRun* consolidateRun() override {
    return engine_.state_.consolidateRun ? &*engine_.state_.consolidateRun : nullptr;
  }
  void changed() override { engine_.emit(); }
  void note(const std::string& line) override { engine_.log(LogLevel::Info, line); }
  void warn(const std::string& line) override { engine_.log(LogLevel::Warning, line); }

 private:
  WalletEngine& engine_;
};

}  // namespace tavro::engine
