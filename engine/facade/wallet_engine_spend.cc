// The spend pipeline every paying operation runs: the guards and the plan
// (keys, coins, change address); the submit step is Submissions'.
#include "engine/support/messages.h"
#include "engine/wallet_engine.h"

// GCC 12 pairs the coroutine frame's aligned operator new with its sized
// delete across inlined frames and warns wrongly; Boost allocates and frees
// awaitable frames with one matching pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace tavro::engine {

void WalletEngine::requireSpendReady() const {
  if (!state_.wallet || !state_.accountId) throw EngineError(kWalletLocked);
  requireSigningSecret();
  // Before the node check: while the node is away, the user is told why
  // sending must wait for it.
  submissions_.requireNoneLost();
  if (state_.conn != ConnectionState::Connected || !state_.synced) throw EngineError(kConnectSyncedNode);
}

void WalletEngine::requireNoSpendRunning() const {
  if (state_.txInFlight) throw EngineError(kTransactionInProgress);
  submissions_.requireNoneLost();
}

boost::asio::awaitable<WalletEngine::SpendPlan> WalletEngine::prepareSpend(bool withCoins, CoinFilter filter) {
  SpendPlan plan;
  // The secret is read before the first wait: a lock meanwhile cannot pull
  // it from under the derivation.
  plan.keys = deriveKeyMap(requireSigningSecret());
  assertDerivationMatches(plan.keys);
  if (withCoins) {
    plan.coins = co_await fetchEntries(false);
    if (filter) plan.coins = filter(std::move(plan.coins));
    if (plan.coins.empty()) throw EngineError(kNoSpendableCoins);
    std::span<const CoinRecord> inputs = plan.inputs();
    assertEntriesCovered(std::vector<CoinRecord>(inputs.begin(), inputs.end()), plan.keys);
  }
  std::optional<std::string> change = changeAddress();
  if (!change) throw EngineError(withCoins ? kNoChangeAddress : kNoChangeOrReceiveAddress);
  plan.changeAddress = *change;
  co_return plan;
}

}  // namespace tavro::engine
