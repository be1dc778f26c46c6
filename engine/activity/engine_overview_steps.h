// The engine as its overview refresh sees it: the lists come from the
// engine's history and the explorer, and every change is the engine's.
#pragma once

#include "engine/activity/overview_refresh.h"

namespace tavro::engine {

class WalletEngine;

class EngineOverviewSteps : public OverviewRefreshSteps {
 public:
  explicit EngineOverviewSteps(WalletEngine& engine) : engine_(engine) {}

  bool isOpen() const override;
  // Starts refreshBalanceFromUtxos and refreshWalletTotals.
  void refreshBalances() override;
  boost::asio::awaitable<std::vector<ActivityEntry>> history(size_t limit) override;
  boost::asio::awaitable<std::vector<ReceivedEntry>> receivedEntries() override;
  void changed() override;

 private:
  WalletEngine& engine_;
};

}  // namespace tavro::engine
