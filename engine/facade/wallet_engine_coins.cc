// Coins of the active address, their maturity, and the balance fallback.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "engine/coins/account_balances.h"
#include "engine/coins/maturity.h"
#include "engine/node/node_calls.h"
#include "engine/support/messages.h"
#include "engine/support/with_timeout.h"
#include "engine/wallet_engine.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine {
namespace {

// Maturity is judged against the node's score read right after the coins
// (the poll's may be seconds old, making new coins look younger than they
// are); a node that does not answer it within this time leaves the poll's.
constexpr std::chrono::milliseconds kServerInfoTimeout{8000};

}  // namespace

boost::asio::awaitable<std::vector<CoinRecord>> WalletEngine::fetchUtxos(std::vector<std::string> addresses) {
  sdk::GetUtxosByAddressesResponse response =
      co_await withTimeout(utxosVia(state_.wallet, std::move(addresses)), UTXO_FETCH_TIMEOUT_MS, "utxo-fetch");
  co_return std::move(response.entries);
}

boost::asio::awaitable<std::vector<CoinRecord>> WalletEngine::fetchEntries(bool strict) {
  if (!state_.wallet) throw EngineError(kWalletLocked);
  std::vector<std::string> addresses = activeAddresses();
  if (addresses.empty()) throw EngineError(kNoActiveAddress);
  std::vector<CoinRecord> coins = co_await fetchUtxos(std::move(addresses));

  std::optional<DaaScore> daa = state_.nodeDaa;
  if (state_.wallet) {
    try {
      const DaaScore current =
          (co_await withTimeout(serverInfoVia(state_.wallet), kServerInfoTimeout, "server-info")).virtualDaaScore;
      daa = current;
      if (state_.nodeDaa != current) {
        state_.nodeDaa = current;
        emit();
      }
    } catch (const std::exception&) {
      // The poll's score stands; unknown: strict reads refuse below, others
      // take every coin.
    }
  }
  if (!daa && strict) throw EngineError(kDaaUnknown);
  co_return spendableCoins(std::move(coins), daa, MaturityRule{state_.coinbaseMaturity, state_.userTxMaturity},
                           strict);
}

boost::asio::awaitable<std::set<std::string>> WalletEngine::fetchOutpointKeys() {
  if (!state_.wallet) throw EngineError(kWalletLocked);
  std::set<std::string> keys;
  std::vector<std::string> addresses = activeAddresses();
  if (addresses.empty()) co_return keys;
  std::vector<CoinRecord> coins = co_await fetchUtxos(std::move(addresses));
  for (const CoinRecord& coin : coins) keys.insert(outpointKey(coin));
  co_return keys;
}

bool WalletEngine::escalateMaturity(std::string_view rejection) {
  MaturityRule rule{state_.coinbaseMaturity, state_.userTxMaturity};
  if (!engine::escalateMaturity(rule, rejection)) return false;
  state_.coinbaseMaturity = rule.coinbaseMaturity;
  state_.userTxMaturity = rule.userTxMaturity;
  emit();
  return true;
}

bool WalletEngine::isMaturityRejection(std::string_view message) { return engine::isMaturityRejection(message); }

boost::asio::awaitable<UtxoStats> WalletEngine::utxoStats() {
  UtxoStats stats;
  if (!state_.wallet) co_return stats;
  std::vector<std::string> addresses = activeAddresses();
  if (addresses.empty()) co_return stats;
  std::vector<CoinRecord> coins = co_await fetchUtxos(std::move(addresses));
  for (const CoinRecord& coin : coins) {
    stats.count += 1;
    stats.totalTavi += coin.amount;
  }
  co_return stats;
}

void WalletEngine::scheduleBalanceFallback() {
  balanceFallbackTimer_.arm(kBalanceFallbackDelay, [this] {
    boost::asio::co_spawn(executor_, refreshBalanceFromUtxos(), boost::asio::detached);
  });
}

bool WalletEngine::eventsCoverActiveAddress() const {
  if (!state_.gotBalanceEvent) return false;
  // An event without a per-address list speaks for the whole account.
  return state_.reportedBalances.empty() || balanceOfAddresses(state_.reportedBalances, activeAddresses());
}

void WalletEngine::showActiveAddressBalance() {
  if (state_.gotBalanceEvent && !state_.reportedBalances.empty()) {
    if (std::optional<Balance> known = balanceOfAddresses(state_.reportedBalances, activeAddresses())) {
      state_.balance = *known;
      return;
    }
  }
  state_.balance = Balance{};
  boost::asio::co_spawn(executor_, refreshBalanceFromUtxos(), boost::asio::detached);
}

boost::asio::awaitable<void> WalletEngine::refreshBalanceFromUtxos() {
  if (!state_.wallet || !state_.accountId || eventsCoverActiveAddress() || state_.accountAddresses.empty()) co_return;
  // The read answers for this account and address only: a lock, a switch of
  // wallet or of receive address meanwhile makes its answer stale.
  const std::optional<std::string> accountId = state_.accountId;
  std::vector<std::string> addresses = activeAddresses();
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  try {
    sdk::GetBalancesByAddressesResponse response = co_await wallet->rpc().getBalancesByAddresses(addresses);
    if (eventsCoverActiveAddress() || state_.accountId != accountId || activeAddresses() != addresses) co_return;
    Tavi sum = 0;
    for (const sdk::BalanceEntry& entry : response.entries) sum += entry.balance;
    state_.balance = Balance{sum, state_.balance.pending};
    state_.scanning = false;
    emit();
  } catch (const std::exception&) {
    // A background read: what is shown stays.
  }
}

Tavi WalletEngine::totalBalanceTavi() const {
  Tavi total = 0;
  for (const WalletSummary& summary : state_.wallets) {
    const bool countsLive = !state_.switchingWallet && state_.accountId == summary.accountId;
    total += countsLive ? state_.balance.mature : summary.balanceTavi.value_or(0);
  }
  return total;
}

}  // namespace tavro::engine
