// The balances of every wallet of the open file, in one node call.
#include <algorithm>
#include <map>

#include "engine/support/with_timeout.h"
#include "engine/wallet_engine.h"
#include "sdk/key_generators.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine {
namespace {

// Receive and change addresses 0..19 of every wallet whose phrase is known.
constexpr uint32_t kTotalsAddressDepth = 20;

boost::asio::awaitable<std::vector<sdk::BalanceEntry>> readBalances(std::shared_ptr<sdk::Wallet> wallet,
                                                                    std::vector<std::string> addresses) {
  sdk::GetBalancesByAddressesResponse response = co_await wallet->rpc().getBalancesByAddresses(std::move(addresses));
  co_return std::move(response.entries);
}

void addOnce(std::vector<std::string>& list, const std::string& address) {
  if (!address.empty() && std::find(list.begin(), list.end(), address) == list.end()) list.push_back(address);
}

}  // namespace

boost::asio::awaitable<void> WalletEngine::refreshWalletTotals() {
  if (!state_.wallet || state_.conn != ConnectionState::Connected || state_.wallets.empty()) co_return;

  std::vector<std::pair<std::string, std::vector<std::string>>> perWallet;  // account id, addresses
  std::vector<std::string> all;
  for (const WalletSummary& summary : state_.wallets) {
    std::vector<std::string> addresses;
    if (auto generator = state_.pubGens.find(summary.accountId); generator != state_.pubGens.end() && generator->second) {
      try {
        for (const std::string& a : generator->second->receiveAddressAsStrings(state_.networkId, 0, kTotalsAddressDepth)) {
          addOnce(addresses, a);
        }
        for (const std::string& a : generator->second->changeAddressAsStrings(state_.networkId, 0, kTotalsAddressDepth)) {
          addOnce(addresses, a);
        }
      } catch (const std::exception&) {
        // A generator that fails adds no address.
      }
    }
    if (summary.receiveAddress) addOnce(addresses, *summary.receiveAddress);
    if (state_.accountId == summary.accountId) {
      for (const std::string& a : state_.accountAddresses) addOnce(addresses, a);
    }
    for (const std::string& a : addresses) addOnce(all, a);
    perWallet.emplace_back(summary.accountId, std::move(addresses));
  }
  if (all.empty()) co_return;

  std::map<std::string, Tavi, std::less<>> balances;
  try {
    std::vector<sdk::BalanceEntry> entries =
        co_await withTimeout(readBalances(state_.wallet, all), kWalletTotalsTimeout, "getBalancesByAddresses-totals");
    for (const sdk::BalanceEntry& entry : entries) balances[entry.address] = entry.balance;
  } catch (const std::exception&) {
    co_return;  // every balanceTavi stays as it was
  }

  // The wallet list may have been rebuilt while the node answered: match
  // wallets by account id.
  for (const auto& [accountId, addresses] : perWallet) {
    Tavi sum = 0;
    for (const std::string& address : addresses) {
      if (auto it = balances.find(address); it != balances.end()) sum += it->second;
    }
    for (WalletSummary& summary : state_.wallets) {
      if (summary.accountId == accountId) summary.balanceTavi = sum;
    }
  }
  emit();
}

}  // namespace tavro::engine
