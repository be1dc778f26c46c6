// The overview's lists: watched by a screen, refreshed by the engine.
#include <boost/asio/co_spawn.hpp>

#include <string>
#include <tuple>
#include <utility>

#include "engine/activity/engine_overview_steps.h"
#include "engine/wallet_engine.h"

namespace tavro::engine {

namespace {

// Runs `operation` to its end in the background; it never fails.
void startQuietly(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> operation) {
  boost::asio::co_spawn(executor, std::move(operation), [](std::exception_ptr) {});
}

}  // namespace

bool EngineOverviewSteps::isOpen() const { return engine_.isOpen(); }

void EngineOverviewSteps::refreshBalances() {
  startQuietly(engine_.executor(), engine_.refreshBalanceFromUtxos());
  startQuietly(engine_.executor(), engine_.refreshWalletTotals());
}

boost::asio::awaitable<std::vector<ActivityEntry>> EngineOverviewSteps::history(size_t limit) {
  co_return co_await engine_.history(limit);
}

boost::asio::awaitable<std::vector<ReceivedEntry>> EngineOverviewSteps::receivedEntries() {
  co_return co_await engine_.receivedEntries();
}

void EngineOverviewSteps::changed() { engine_.emit(); }

void WalletEngine::watchOverview() {
  unwatchOverview();
  // The keys are taken before the restart, whose own change event then
  // finds nothing new.
  auto keys = [this] {
    return std::pair{state_.accountId.value_or("") + " " + state_.receiveAddress.value_or(""),
                     std::to_string(state_.balance.mature) + " " + std::to_string(state_.balance.pending)};
  };
  std::tie(overviewWalletKey_, overviewBalanceKey_) = keys();
  overviewWatch_ = subscribe([this, keys] {
    auto [walletKey, balanceKey] = keys();
    if (walletKey != overviewWalletKey_) {
      overviewWalletKey_ = std::move(walletKey);
      overviewBalanceKey_ = std::move(balanceKey);
      overview_.restart();
    } else if (balanceKey != overviewBalanceKey_) {
      overviewBalanceKey_ = std::move(balanceKey);
      overview_.refresh(false);
    }
  });
  overview_.restart();
}

void WalletEngine::unwatchOverview() {
  if (!overviewWatch_) return;
  overviewWatch_();
  overviewWatch_ = nullptr;
  overview_.stop();
}

}  // namespace tavro::engine
