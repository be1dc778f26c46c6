/*
 * Builds the wallet list the registry shows from SDK account descriptors and stored records.
 * accountsInOrder fixes the order of accounts, and listWallets filters, names and fills one
 * summary per account; neither touches the store.
 */
#include "engine/registry/wallet_listing.h"

#include <algorithm>
#include <set>

namespace tavro::engine {

std::optional<std::string> firstKeyDataId(const sdk::AccountDescriptor& account) {
  if (account.prvKeyDataIds.empty() || account.prvKeyDataIds.front().empty()) return std::nullopt;
  return account.prvKeyDataIds.front();
}

std::vector<WalletSummary> listWallets(const std::vector<sdk::AccountDescriptor>& accounts,
                                       const std::vector<std::string>& hidden, const StringMap& aliases,
                                       const StringMap& phraseCopies, const std::vector<WalletSummary>& previous) {
  const std::set<std::string> hiddenIds(hidden.begin(), hidden.end());
  std::set<std::string> listed;
  std::vector<WalletSummary> wallets;
  for (const sdk::AccountDescriptor& account : accounts) {
    // Hidden ids are checked first, and the insert rejects a repeated id, so only an id's first
    // descriptor is used.
    if (hiddenIds.contains(account.accountId) || !listed.insert(account.accountId).second) continue;
    WalletSummary summary;
    summary.accountId = account.accountId;
    summary.prvKeyDataId = firstKeyDataId(account);
    auto alias = aliases.find(account.accountId);
    if (alias != aliases.end() && !alias->second.empty()) {
      summary.alias = alias->second;
    } else if (!account.accountName.empty()) {
      summary.alias = account.accountName;
    } else {
      // The count is of wallets already listed, so hidden and repeated accounts take no number:
      // with the first account hidden, the next unnamed one is "Wallet 1".
      summary.alias = "Wallet " + std::to_string(wallets.size() + 1);
    }
    if (!account.receiveAddress.empty()) summary.receiveAddress = account.receiveAddress;
    // Without a key-data id the wallet never counts as seeded, whatever phraseCopies holds.
    summary.hasSeed = summary.prvKeyDataId && phraseCopies.contains(*summary.prvKeyDataId);
    auto known = std::find_if(previous.begin(), previous.end(),
                              [&](const WalletSummary& wallet) { return wallet.accountId == account.accountId; });
    // Only the balance carries over from the earlier list; every other field is rebuilt.
    if (known != previous.end()) summary.balanceTavi = known->balanceTavi;
    wallets.push_back(std::move(summary));
  }
  return wallets;
}

std::vector<sdk::AccountDescriptor> accountsInOrder(const std::map<std::string, sdk::AccountDescriptor>& known,
                                                    const std::vector<std::string>& order) {
  std::vector<sdk::AccountDescriptor> accounts;
  std::set<std::string> taken;
  for (const std::string& id : order) {
    auto found = known.find(id);
    if (found != known.end() && taken.insert(id).second) accounts.push_back(found->second);
  }
  // Example: known holding a, b and c with order c, x, c gives c, then a and b in map key order; x
  // is skipped.
  for (const auto& [id, account] : known) {
    if (taken.insert(id).second) accounts.push_back(account);
  }
  return accounts;
}

}  // namespace tavro::engine
