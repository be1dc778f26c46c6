// The engine as the activity topic sees it: the open wallet, its receive
// address and balance, its coins on the node and its change events.
#pragma once

#include "engine/activity/activity_topic.h"

namespace tavro::engine {

class WalletEngine;

class EngineActivityContext : public ActivityContext {
 public:
  explicit EngineActivityContext(WalletEngine& engine) : engine_(engine) {}

  std::shared_ptr<sdk::Wallet> sdkWallet() const override;
  bool isOpen() const override;
  std::optional<std::string> receiveAddress() const override;
  // The account id and the receive address; the mature and pending balance.
  std::string walletKey() const override;
  std::string balanceKey() const override;
  std::vector<std::string> activeAddresses() const override;
  boost::asio::awaitable<std::set<std::string>> unspentOutpoints(std::vector<std::string> addresses) override;
  // Starts refreshBalanceFromUtxos and refreshWalletTotals.
  void refreshBalances() override;
  std::function<void()> subscribe(std::function<void()> listener) override;
  void changed() override;
  // An info line.
  void log(const std::string& line) override;

 private:
  WalletEngine& engine_;
};

}  // namespace tavro::engine
