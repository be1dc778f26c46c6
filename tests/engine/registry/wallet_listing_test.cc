/*
 * Checks two registry helpers against hand-built account descriptors. listWallets turns the SDK's
 * account list, hidden ids, stored aliases, key-data copies and the previous listing into wallet
 * summaries. accountsInOrder orders a map of known accounts by a given id sequence.
 */
#include "engine/registry/wallet_listing.h"

#include <gtest/gtest.h>

namespace tavro::engine {
namespace {

// An empty keyData leaves prvKeyDataIds unset, so that account has no key-data id. The receive
// address is "addr-" plus the id, e.g. "addr-c", which the first test checks.
sdk::AccountDescriptor account(std::string id, std::string name = "", std::string keyData = "") {
  sdk::AccountDescriptor descriptor;
  descriptor.accountId = std::move(id);
  descriptor.accountName = std::move(name);
  if (!keyData.empty()) descriptor.prvKeyDataIds = {keyData};
  descriptor.receiveAddress = "addr-" + descriptor.accountId;
  return descriptor;
}

TEST(WalletListing, ListsVisibleAccountsOnceWithTheirNamesCopiesAndKnownBalances) {
  const std::vector<sdk::AccountDescriptor> accounts = {
      account("a", "", "kd-a"), account("hidden", "Secret"), account("b", "From SDK", "kd-b"),
      account("a", "Later copy"), account("c")};
  const StringMap aliases = {{"b", "Stored name"}, {"c", ""}};
  const StringMap copies = {{"kd-b", "sealed"}};
  std::vector<WalletSummary> previous(1);
  previous[0].accountId = "b";
  previous[0].balanceTavi = 77;

  // Five descriptors go in: "hidden" is dropped by the hidden list and the second "a" as a repeat,
  // which leaves a, b and c. Only "b" has a sealed copy (through kd-b) and a previous balance, so
  // only it reports hasSeed and 77.
  const std::vector<WalletSummary> wallets = listWallets(accounts, {"hidden"}, aliases, copies, previous);
  ASSERT_EQ(wallets.size(), 3u);
  EXPECT_EQ(wallets[0].accountId, "a");
  EXPECT_EQ(wallets[0].alias, "Wallet 1");  // the first copy of "a" wins
  EXPECT_EQ(wallets[0].prvKeyDataId, "kd-a");
  EXPECT_FALSE(wallets[0].hasSeed);
  EXPECT_EQ(wallets[1].alias, "Stored name");
  EXPECT_TRUE(wallets[1].hasSeed);
  EXPECT_EQ(wallets[1].balanceTavi, 77u);
  EXPECT_EQ(wallets[2].alias, "Wallet 3");  // an empty stored alias does not count; numbered among the listed
  EXPECT_EQ(wallets[2].receiveAddress, "addr-c");
  EXPECT_FALSE(wallets[2].balanceTavi);
}

TEST(WalletListing, AccountsKeepTheSdkOrderAndThoseLearntLaterGoLast) {
  std::map<std::string, sdk::AccountDescriptor> known;
  for (const char* id : {"z", "m", "a", "q"}) known.emplace(id, account(id));
  std::vector<std::string> ids;
  // The order names "m" twice and an unknown "gone". The expectation shows the unknown id skipped,
  // the repeat listed once, and the unnamed accounts (a, q) appended in the map's key order.
  for (const sdk::AccountDescriptor& each : accountsInOrder(known, {"m", "gone", "z", "m"})) ids.push_back(each.accountId);
  EXPECT_EQ(ids, (std::vector<std::string>{"m", "z", "a", "q"}));
}

}  // namespace
}  // namespace tavro::engine
