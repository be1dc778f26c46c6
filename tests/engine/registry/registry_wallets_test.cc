// Creating, importing, adding, opening and arranging wallets over a real
// wallet file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine_test_peer.h"
#include "engine/registry/registry_test_support.h"

namespace tavro::engine {
namespace {

using testing::RegistryFixture;
using testing::failureOf;
using testing::kPhraseA;
using testing::kPhraseB;
using testing::kPhraseC;

// The one password every wallet in these tests is created under.
constexpr char kPassword[] = "correct horse";

// The aliases of state().wallets in their order. Hidden wallets are left out, as
// HideAndRestoreRules shows.
std::vector<std::string> aliases(const WalletEngine& engine) {
  std::vector<std::string> names;
  for (const WalletSummary& wallet : engine.state().wallets) names.push_back(wallet.alias);
  return names;
}

class RegistryWalletsTest : public ::testing::Test {
 protected:
  RegistryFixture f;
  WalletEngine& engine = *f.engine;

  // Three wallets A ("Alpha"), B, C; C is active after the last add.
  std::vector<std::string> threeWallets() {
    // A's alias is padded to show trimming, and B gets no alias, so it takes the default "Wallet
    // 2". createWallet returns no id, so A's id is read back from wallets.at(0).
    f.createWallet(kPhraseA, kPassword, "  Alpha\t");
    std::string b = f.run(engine.addWallet(kPassword, kPhraseB, std::nullopt));
    std::string c = f.run(engine.addWallet(kPassword, kPhraseC, "Gamma"));
    return {engine.state().wallets.at(0).accountId, b, c};
  }
  // Locking and opening again makes the engine read everything back from the store and the file.
  void reopen(const std::string& password = kPassword) {
    f.run(engine.lock());
    f.run(engine.open(password));
  }
};

TEST_F(RegistryWalletsTest, CreateOpensTheNewWalletWithItsPhraseStored) {
  std::string phrase = engine.create();
  // 23 spaces means 24 words. create only returns a phrase: the two calls differ, and no file
  // exists afterwards.
  EXPECT_EQ(std::count(phrase.begin(), phrase.end(), ' '), 23);
  EXPECT_NE(phrase, engine.create());
  EXPECT_FALSE(f.run(engine.exists()));

  // Outer white space is trimmed, and the inner " \n " folds to one space, giving "Daily
  // spending".
  f.createWallet(phrase, kPassword, "  Daily \n spending ");
  EXPECT_TRUE(f.run(engine.exists()));
  ASSERT_TRUE(engine.isOpen());
  ASSERT_EQ(engine.walletCount(), 1u);
  const WalletSummary& wallet = engine.state().wallets[0];
  EXPECT_EQ(wallet.alias, "Daily spending");
  EXPECT_TRUE(wallet.hasSeed);
  // No balance is known yet, because nothing has been synced.
  EXPECT_FALSE(wallet.balanceTavi);
  EXPECT_EQ(engine.accountId(), wallet.accountId);
  // The active wallet's id is persisted.
  EXPECT_EQ(f.store->get(kActiveWalletKey), wallet.accountId);
  EXPECT_EQ(engine.state().signingSecret, kPassword);
  EXPECT_TRUE(engine.hasSeedBackup());
  EXPECT_EQ(engine.revealMnemonic(kPassword).str(), phrase);
  EXPECT_EQ(failureOf([&] { engine.revealMnemonic("wrong"); }), "Wrong password.");
  // The stored copy is encrypted, not the phrase.
  EXPECT_EQ(f.store->get(kSeedsKey)->find(phrase.substr(0, 12)), std::string::npos);
  // connect was tried and failed, since ForwardingWallet::connect always throws; creation
  // succeeded all the same.
  EXPECT_THAT(f.wallet().calls, ::testing::Contains("connect"));
}

TEST_F(RegistryWalletsTest, ImportFoldsWhiteSpaceAndRefusesBadPhrases) {
  std::string messy = std::string("\n  ") + kPhraseB + "  \t\r\n";
  // Every space, including the padding, becomes a tab, yet the phrase still imports, and the
  // revealed copy comes back single-spaced.
  std::replace(messy.begin(), messy.end(), ' ', '\t');
  f.run(engine.importMnemonic(kPassword, messy, std::nullopt));
  // Without an alias, the first wallet is named "Wallet 1".
  EXPECT_EQ(aliases(engine), std::vector<std::string>{"Wallet 1"});
  EXPECT_EQ(engine.revealMnemonic(kPassword).str(), kPhraseB);

  // A separate fixture with no file, so each refused import can be seen to create nothing.
  RegistryFixture other;
  for (const char* bad : {"", "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo",
                          "legal winner thank year wave sausage worth useful legal winner thank yellow extra"}) {
    EXPECT_EQ(failureOf([&] { other.run(other.engine->importMnemonic(kPassword, bad, std::nullopt)); }),
              "Invalid recovery phrase.")
        << bad;
  }
  // None of the refusals left a wallet file behind.
  EXPECT_FALSE(other.run(other.engine->exists()));
}

TEST_F(RegistryWalletsTest, OpenRefusesAWrongPasswordAndKeepsTheEngineLocked) {
  f.createWallet(kPhraseA, kPassword);
  f.run(engine.lock());
  EXPECT_EQ(failureOf([&] { f.run(engine.open("not it")); }), "Could not unlock wallet (wrong password?).");
  EXPECT_FALSE(engine.isOpen());
  // A failed open leaves no signing secret behind.
  EXPECT_FALSE(engine.state().signingSecret);
  f.run(engine.open(kPassword));
  EXPECT_TRUE(engine.isOpen());
}

TEST_F(RegistryWalletsTest, AddWalletMakesTheNewWalletActive) {
  std::vector<std::string> ids = threeWallets();
  EXPECT_EQ(aliases(engine), (std::vector<std::string>{"Alpha", "Wallet 2", "Gamma"}));
  EXPECT_EQ(engine.accountId(), ids[2]);
  // The last add starts a switch in the background; this waits for switchingWallet to clear.
  EXPECT_TRUE(f.runUntil([&] { return !engine.state().switchingWallet; }));
  for (const WalletSummary& wallet : engine.state().wallets) EXPECT_TRUE(wallet.hasSeed) << wallet.alias;
  EXPECT_EQ(engine.revealMnemonic(kPassword, ids[1]).str(), kPhraseB);
}

TEST_F(RegistryWalletsTest, AddWalletRefusals) {
  // With no wallet open, addWallet refuses before it checks the phrase.
  EXPECT_EQ(failureOf([&] { f.run(engine.addWallet(kPassword, kPhraseB, std::nullopt)); }),
            "Unlock the wallet first.");
  f.createWallet(kPhraseA, kPassword, "Alpha");
  EXPECT_EQ(failureOf([&] { f.run(engine.addWallet(kPassword, "zoo zoo", std::nullopt)); }),
            "Invalid recovery phrase.");
  EXPECT_EQ(failureOf([&] { f.run(engine.addWallet("wrong", kPhraseB, std::nullopt)); }),
            "Could not add the wallet (wrong password?).");

  std::optional<std::string> seedsBefore = f.store->get(kSeedsKey);
  size_t callsBefore = f.wallet().calls.size();
  // The padded phrase is recognised as A's, and the refusal names A by its alias.
  std::string typedAgain = std::string(" ") + kPhraseA + "\n";
  EXPECT_EQ(failureOf([&] { f.run(engine.addWallet(kPassword, typedAgain, "Copy")); }),
            "That phrase is already in this wallet, as \"Alpha\".");
  // A duplicate writes nothing and asks the wallet file nothing.
  EXPECT_EQ(f.store->get(kSeedsKey), seedsBefore);
  EXPECT_EQ(f.wallet().calls.size(), callsBefore);
  EXPECT_EQ(engine.walletCount(), 1u);
}

TEST_F(RegistryWalletsTest, HideAndRestoreRules) {
  std::vector<std::string> ids = threeWallets();  // C active
  EXPECT_EQ(failureOf([&] { engine.hideWallet("nope"); }), "Unknown wallet.");
  EXPECT_EQ(failureOf([&] { engine.hideWallet(ids[2]); }),
            "This is the active wallet. Switch to another one first, then remove it.");

  EngineTestPeer::state(engine).wallets[0].balanceTavi = 5;
  engine.hideWallet(ids[0]);
  engine.hideWallet(ids[1]);
  EXPECT_EQ(engine.hiddenWalletIds(), (std::vector<std::string>{ids[0], ids[1]}));
  EXPECT_EQ(f.store->readJson(kHiddenKey), nlohmann::json({ids[0], ids[1]}));
  EXPECT_EQ(aliases(engine), std::vector<std::string>{"Gamma"});
  // Hiding others does not lift the rule on the active wallet.
  EXPECT_EQ(failureOf([&] { engine.hideWallet(ids[2]); }),
            "This is the active wallet. Switch to another one first, then remove it.");
  EXPECT_EQ(engine.hiddenWalletLabel(ids[0]), "Alpha");
  // An unknown id is labelled with the id itself.
  EXPECT_EQ(engine.hiddenWalletLabel("unknown-id"), "unknown-id");
  // A hidden wallet keeps its phrase copy but cannot be revealed by id.
  EXPECT_EQ(failureOf([&] { engine.revealMnemonic(kPassword, ids[0]); }),
            "No recovery phrase is stored for this wallet.");

  // Restoring an unknown id does nothing and does not throw.
  engine.restoreWallet("unknown-id");
  engine.restoreWallet(ids[0]);
  // A restored wallet takes its place in file order rather than going to the end.
  EXPECT_EQ(aliases(engine), (std::vector<std::string>{"Alpha", "Gamma"}));  // the file's order
  EXPECT_FALSE(engine.state().wallets[0].balanceTavi);
  EXPECT_TRUE(engine.state().wallets[0].hasSeed);
  EXPECT_EQ(engine.hiddenWalletIds(), std::vector<std::string>{ids[1]});

  // A hidden wallet's phrase added again brings that wallet back.
  EXPECT_EQ(f.run(engine.addWallet(kPassword, kPhraseB, std::nullopt)), ids[1]);
  EXPECT_TRUE(engine.hiddenWalletIds().empty());
  EXPECT_EQ(engine.walletCount(), 3u);
  // The wallet brought back by its phrase becomes the active one.
  EXPECT_EQ(engine.accountId(), ids[1]);
}

TEST_F(RegistryWalletsTest, TheOnlyVisibleWalletCannotBeHidden) {
  f.createWallet(kPhraseA, kPassword);
  // With one wallet, the active-wallet check answers first.
  EXPECT_EQ(failureOf([&] { engine.hideWallet(*engine.accountId()); }),
            "This is the active wallet. Switch to another one first, then remove it.");
  std::string b = f.run(engine.addWallet(kPassword, kPhraseB, std::nullopt));
  std::string a = engine.state().wallets[0].accountId;
  engine.hideWallet(a);
  // Only the hidden wallet's entry is gone; forcing the active id away shows
  // the single-wallet rule on its own.
  EngineTestPeer::state(engine).accountId = "elsewhere";
  // B is the only visible wallet and is no longer active, so the single-wallet refusal is what
  // remains.
  EXPECT_EQ(failureOf([&] { engine.hideWallet(b); }),
            "This is your only wallet. Add another one before removing this one.");
}

TEST_F(RegistryWalletsTest, RenameStoresACleanedAlias) {
  std::vector<std::string> ids = threeWallets();
  // Outer white space is trimmed and the inner tabs and newlines fold to one space. On the next
  // line, an all-white-space alias falls back to the default for the third position, "Wallet 3".
  engine.renameWallet(ids[1], std::string("\t Savings\n\naccount "));
  engine.renameWallet(ids[2], std::string(" \n "));
  EXPECT_EQ(aliases(engine), (std::vector<std::string>{"Alpha", "Savings account", "Wallet 3"}));
  EXPECT_EQ(failureOf([&] { engine.renameWallet("nope", std::string("x")); }), "Unknown wallet.");

  // Reopening shows the aliases were persisted.
  reopen();
  EXPECT_EQ(aliases(engine), (std::vector<std::string>{"Alpha", "Savings account", "Wallet 3"}));
}

TEST_F(RegistryWalletsTest, OpenPrefersTheStoredWalletWhenVisible) {
  std::vector<std::string> ids = threeWallets();
  reopen();
  EXPECT_EQ(engine.accountId(), ids[2]);

  // A can be hidden because C is active. A is then stored as the active id, but it is hidden.
  engine.hideWallet(ids[0]);
  writeActiveWalletId(*f.store, ids[0]);
  reopen();
  EXPECT_EQ(engine.accountId(), ids[1]);  // the first visible one
  EXPECT_EQ(engine.walletCount(), 2u);
}

TEST_F(RegistryWalletsTest, OpeningWithEveryWalletHiddenShowsThemAll) {
  std::vector<std::string> ids = threeWallets();
  // Every wallet is marked hidden, with B stored as active.
  f.store->set(kHiddenKey, nlohmann::json(ids).dump());
  writeActiveWalletId(*f.store, ids[1]);
  reopen();
  EXPECT_EQ(engine.walletCount(), 3u);
  EXPECT_EQ(engine.accountId(), ids[1]);
  EXPECT_TRUE(engine.hiddenWalletIds().empty());
  // Opening clears the hidden list and stores an empty array.
  EXPECT_EQ(f.store->readJson(kHiddenKey), nlohmann::json::array());

  // Even when the store refuses to forget the hidden list.
  f.store->set(kHiddenKey, nlohmann::json(ids).dump());
  // Even when the store refuses the hidden-list write, opening still shows all three wallets.
  f.store->setWriteFailureHook([](std::string_view key) { return key == kHiddenKey; });
  reopen();
  EXPECT_EQ(engine.walletCount(), 3u);
}

TEST_F(RegistryWalletsTest, DamagedRecordsOpenWithDefaults) {
  std::vector<std::string> ids = threeWallets();
  // An alias that is a number, a hidden list that is an object, and an active id that is not an id
  // are each replaced by defaults, so A becomes active.
  f.store->set(kAliasesKey, R"({")" + ids[0] + R"(":7})");
  f.store->set(kHiddenKey, R"({"not":"an array"})");
  f.store->set(kActiveWalletKey, "\x01garbage");
  reopen();
  EXPECT_EQ(aliases(engine), (std::vector<std::string>{"Alpha", "Wallet 2", "Gamma"}));  // SDK names
  EXPECT_EQ(engine.accountId(), ids[0]);

  // A copies record with a number value leaves every wallet without a phrase copy, and opening
  // still succeeds.
  f.store->set(kSeedsKey, R"({"x":1})");
  reopen();
  for (const WalletSummary& wallet : engine.state().wallets) EXPECT_FALSE(wallet.hasSeed);
  EXPECT_FALSE(engine.hasSeedBackup());
}

TEST_F(RegistryWalletsTest, SelectWalletRulesAndBackgroundSwitch) {
  // Selecting a wallet on a locked engine is refused first.
  EXPECT_EQ(failureOf([&] { f.run(engine.selectWallet("x")); }), "Wallet is locked.");
  std::vector<std::string> ids = threeWallets();
  ASSERT_TRUE(f.runUntil([&] { return !engine.state().switchingWallet; }));

  EXPECT_EQ(failureOf([&] { f.run(engine.selectWallet("nope")); }), "Unknown wallet.");
  EngineTestPeer::state(engine).txInFlight = true;
  EXPECT_EQ(failureOf([&] { f.run(engine.selectWallet(ids[0])); }),
            "A transaction or consolidation is in progress. Stop it before switching wallets.");
  EngineTestPeer::state(engine).txInFlight = false;

  // A nonzero balance shows that switching resets it.
  EngineTestPeer::state(engine).balance = Balance{7, 8};
  f.run(engine.selectWallet(ids[0]));
  EXPECT_EQ(engine.accountId(), ids[0]);
  EXPECT_EQ(engine.state().switchingWallet, ids[0]);
  EXPECT_EQ(engine.state().balance.mature, 0u);
  EXPECT_EQ(f.store->get(kActiveWalletKey), ids[0]);
  EXPECT_TRUE(f.runUntil([&] { return !engine.state().switchingWallet; }));
  EXPECT_FALSE(engine.state().activateError);

  // A wallet missing from the cache is looked up again in the file.
  EngineTestPeer::state(engine).descriptorCache.erase(ids[1]);
  f.run(engine.selectWallet(ids[1]));
  EXPECT_EQ(engine.accountId(), ids[1]);

  // Still listed but gone from the file.
  EngineTestPeer::state(engine).wallets.push_back(WalletSummary{"ghost", std::nullopt, "Ghost", std::nullopt, false, {}});
  EXPECT_EQ(failureOf([&] { f.run(engine.selectWallet("ghost")); }), "That wallet is no longer in this file.");
}

TEST_F(RegistryWalletsTest, LegacySinglePhraseIsAdoptedByTheFirstWallet) {
  f.createWallet(kPhraseA, kPassword);
  // The one stored copy is moved to kLegacySeedKey, so the copies record no longer exists.
  std::string legacy = readStringMap(*f.store, kSeedsKey).begin()->second;
  f.store->remove(kSeedsKey);
  f.store->set(kLegacySeedKey, legacy);
  reopen();
  // Opening hands the legacy copy to the first wallet, and it decrypts to A's phrase.
  EXPECT_TRUE(engine.state().wallets[0].hasSeed);
  EXPECT_EQ(engine.revealMnemonic(kPassword).str(), kPhraseA);
  // The legacy key itself is left in place.
  EXPECT_EQ(f.store->get(kLegacySeedKey), legacy);
}

}  // namespace
}  // namespace tavro::engine
