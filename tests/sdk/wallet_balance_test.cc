// Coin bookkeeping of activated accounts: maturity and change notifications.
#include <gtest/gtest.h>

#include "sdk/wallet/balance_tracker.h"
#include "utxo_fixture.h"

namespace tavro::sdk::wallet {
namespace {

using testing::coinAt;

TEST(BalanceTrackerTest, CoinbaseCoinsMatureAfterAThousandDaa) {
  struct Case {
    const char* name;
    DaaScore daa;
    Balance expected;
  };
  // Coinbase 100 from DAA 5000, coinbase 10 from DAA 7000, ordinary 1 from DAA 9000.
  const std::vector<Case> cases = {
      {"before any maturity", 5999, {1, 110}},
      {"first coinbase exactly at maturity", 6000, {101, 10}},
      {"second one day short", 7999, {101, 10}},
      {"all mature", 8000, {111, 0}},
      {"score below the coins' blocks", 10, {1, 110}},
  };
  for (const auto& c : cases) {
    BalanceTracker tracker;
    tracker.track({{"acct", {"a", "b"}}});
    tracker.reset({coinAt("a", 1, 100, 5000, true), coinAt("b", 2, 10, 7000, true), coinAt("a", 3, 1, 9000, false)});
    tracker.setDaaScore(c.daa);
    EXPECT_EQ(tracker.balanceOf("acct"), c.expected) << c.name;
  }
}

TEST(BalanceTrackerTest, ScoreChangesReportOnlyMaturityCrossings) {
  BalanceTracker tracker;
  tracker.track({{"acct", {"a"}}});
  tracker.reset({coinAt("a", 1, 100, 5000, true), coinAt("a", 2, 5, 0, false)});
  EXPECT_FALSE(tracker.setDaaScore(5999));
  EXPECT_TRUE(tracker.setDaaScore(6000));
  EXPECT_FALSE(tracker.setDaaScore(6500));
  // A coinbase from a block at the top of the range never matures (no overflow).
  tracker.reset({coinAt("a", 3, 7, UINT64_MAX - 10, true)});
  EXPECT_FALSE(tracker.setDaaScore(UINT64_MAX));
  EXPECT_EQ(tracker.balanceOf("acct"), (Balance{0, 7}));
}

TEST(BalanceTrackerTest, ChangesApplyToTrackedAddressesOnly) {
  BalanceTracker tracker;
  tracker.track({{"one", {"a"}}, {"two", {"b"}}});
  tracker.setDaaScore(100);
  tracker.reset({coinAt("a", 1, 10, 0, false), coinAt("x", 9, 1000, 0, false)});
  EXPECT_EQ(tracker.balanceOf("one"), (Balance{10, 0}));

  UtxosChangedNotification change;
  change.added = {coinAt("b", 2, 20, 0, false), coinAt("x", 8, 1000, 0, false), coinAt("a", 3, 30, 50, true)};
  change.removed = {coinAt("a", 1, 0, 0, false).outpoint};
  tracker.apply(change);
  EXPECT_EQ(tracker.balanceOf("one"), (Balance{0, 30}));
  EXPECT_EQ(tracker.balanceOf("two"), (Balance{20, 0}));
  // The same coin reported twice counts once.
  tracker.apply(change);
  EXPECT_EQ(tracker.balanceOf("two"), (Balance{20, 0}));

  // Tracking fewer accounts forgets the others' coins.
  tracker.track({{"two", {"b"}}});
  EXPECT_EQ(tracker.balanceOf("one"), (Balance{0, 0}));
  EXPECT_EQ(tracker.addresses(), std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace tavro::sdk::wallet
