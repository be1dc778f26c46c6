// The signing secret, signing keys from the stored phrase, and the checks
// run on them before signing.
#include <gtest/gtest.h>

#include "engine/engine_test_peer.h"
#include "engine/keys/keys_test_support.h"
#include "engine/keys/receive_list.h"
#include "engine/registry/wallet_listing.h"
#include "engine/registry/wallet_records.h"

namespace tavro::engine {
namespace {

using testing::bip39Phrase;
using testing::failureOf;
using testing::KeysFixture;


// Only the address matters to the coverage check; the amount just makes the coin a non-empty
// record.
CoinRecord coinAt(const std::string& address) {
  CoinRecord coin;
  coin.address = address;
  coin.amount = 1000;
  return coin;
}

class SigningKeys : public ::testing::Test {
 protected:
  SigningKeys() { EngineTestPeer::state(*fx.engine).networkId = "devnet"; }

  KeysFixture fx;
  std::string phrase = bip39Phrase(8);
};

// The secret exists only between opening and locking, and locking also clears all public
// generators.
TEST_F(SigningKeys, SecretIsHeldOnlyWhileOpen) {
  EXPECT_EQ(failureOf([&] { fx.engine->requireSigningSecret(); }), "Wallet is locked.");
  fx.openAs(fx.addStoredWallet("acct", phrase));
  EXPECT_EQ(fx.engine->requireSigningSecret(), KeysFixture::kPassword);
  testing::runToEnd(fx.io, fx.engine->lock());
  EXPECT_EQ(failureOf([&] { fx.engine->requireSigningSecret(); }), "Wallet is locked.");
  EXPECT_TRUE(fx.engine->state().pubGens.empty());
  EXPECT_EQ(fx.engine->state().pubGen, nullptr);
}

// The account has a change address at index 57, so a requested depth of 5 still derives indexes 0
// to 57 on both chains: 2 × 58 = 116 keys. With only the receive address known, the default depth
// derives MANUAL_SCAN_DEPTH per chain.
TEST_F(SigningKeys, DerivesTheAccountsKeysDeepEnoughForItsAddresses) {
  sdk::AccountDescriptor descriptor = fx.addStoredWallet("acct", phrase);
  const std::string deep = testing::changeAddressOf(phrase, 57, "devnet");
  descriptor.addresses = {deep};
  fx.openAs(descriptor);

  const SigningKeyMap shallow = fx.engine->deriveKeyMap(KeysFixture::kPassword, 5);
  EXPECT_EQ(shallow.size(), 2u * 58);
  EXPECT_TRUE(shallow.contains(deep));
  EXPECT_NO_THROW(fx.engine->assertDerivationMatches(shallow));

  EngineTestPeer::state(*fx.engine).accountAddresses = {descriptor.receiveAddress};
  EXPECT_EQ(fx.engine->deriveKeyMap(KeysFixture::kPassword).size(), 2u * WalletEngine::MANUAL_SCAN_DEPTH);
}

// Index 1000 lies beyond MAX_SCAN_DEPTH, so the key map is capped at MAX_SCAN_DEPTH per chain and
// does not reach that coin.
TEST_F(SigningKeys, CoinsBeyondTheScanDepthFailTheCoverageCheck) {
  sdk::AccountDescriptor descriptor = fx.addStoredWallet("acct", phrase);
  const std::string beyond = testing::receiveAddressOf(phrase, 1000, "devnet");
  descriptor.addresses = {beyond};
  fx.openAs(descriptor);

  const SigningKeyMap keys = fx.engine->deriveKeyMap(KeysFixture::kPassword);
  EXPECT_EQ(keys.size(), 2u * WalletEngine::MAX_SCAN_DEPTH);
  EXPECT_NO_THROW(fx.engine->assertDerivationMatches(keys));  // the active address is index 0
  EXPECT_NO_THROW(WalletEngine::assertEntriesCovered({coinAt(descriptor.receiveAddress)}, keys));
  EXPECT_EQ(failureOf([&] {
              // Three coins fail: `beyond` counted twice, because duplicates count per coin, and
              // the unknown address; change index 0 is covered.
              WalletEngine::assertEntriesCovered(
                  {coinAt(beyond), coinAt(descriptor.changeAddress), coinAt(beyond), coinAt("tavrodev:other")},
                  keys);
            }),
            "3 of your UTXOs are on addresses this wallet cannot derive a signing key for. Aborting to avoid "
            "building an unspendable transaction.");
}

// An active address from another phrase fails the check; with no active address the first account
// address is checked instead, and with none at all the check passes.
TEST_F(SigningKeys, ActiveAddressOfAnotherPhraseIsAMismatch) {
  sdk::AccountDescriptor descriptor = fx.addStoredWallet("acct", phrase);
  fx.openAs(descriptor);
  EngineTestPeer::state(*fx.engine).receiveAddress = testing::receiveAddressOf(bip39Phrase(1), 0, "devnet");

  const SigningKeyMap keys = fx.engine->deriveKeyMap(KeysFixture::kPassword);
  EXPECT_EQ(failureOf([&] { fx.engine->assertDerivationMatches(keys); }),
            "Key derivation does not match this wallet's addresses. Aborting to avoid signing with the wrong keys. "
            "(Manual transaction path disabled for safety.)");

  // Without a receive address the first account address is the active one.
  EngineTestPeer::state(*fx.engine).receiveAddress.reset();
  EngineTestPeer::state(*fx.engine).accountAddresses = {"tavrodev:unknown"};
  EXPECT_THROW(fx.engine->assertDerivationMatches(keys), Error);
  EngineTestPeer::state(*fx.engine).accountAddresses.clear();
  EXPECT_NO_THROW(fx.engine->assertDerivationMatches(keys));  // nothing known, nothing to check
}

// The wrong password fails when the stored phrase is decrypted; an empty seeds map means no phrase
// is found, and verifyDerivation reports the same failure.
TEST_F(SigningKeys, FailuresOfTheStoredPhraseArePassedOn) {
  sdk::AccountDescriptor descriptor = fx.addStoredWallet("acct", phrase);
  fx.openAs(descriptor);
  EXPECT_EQ(failureOf([&] { fx.engine->deriveKeyMap("wrong password"); }), "Wrong password.");

  fx.store->set(kSeedsKey, "{}");
  EXPECT_EQ(failureOf([&] { fx.engine->deriveKeyMap(KeysFixture::kPassword); }),
            "No recovery phrase is stored for this wallet.");
  EXPECT_EQ(failureOf([&] { fx.engine->verifyDerivation(KeysFixture::kPassword); }),
            "No recovery phrase is stored for this wallet.");
}

TEST_F(SigningKeys, NeedsTheSdk) {
  // The engine was never initialized, so no SDK is available.
  EXPECT_EQ(failureOf([&] { fx.engine->deriveKeyMap(KeysFixture::kPassword); }), kSdkNotInitialized.text);
}

// derived is always receive index 0 and expected is the active address; ok is false when they
// differ or when there is no active address.
TEST_F(SigningKeys, VerifyDerivationComparesReceiveKeyZeroWithTheActiveAddress) {
  sdk::AccountDescriptor descriptor = fx.addStoredWallet("acct", phrase);
  fx.openAs(descriptor);

  DerivationCheck check = fx.engine->verifyDerivation(KeysFixture::kPassword);
  EXPECT_TRUE(check.ok);
  EXPECT_EQ(check.derived, testing::receiveAddressOf(phrase, 0, "devnet"));
  EXPECT_EQ(check.expected, descriptor.receiveAddress);

  EngineTestPeer::state(*fx.engine).receiveAddress = "tavrodev:elsewhere";
  check = fx.engine->verifyDerivation(KeysFixture::kPassword);
  EXPECT_FALSE(check.ok);
  EXPECT_EQ(check.derived, descriptor.receiveAddress);

  EngineTestPeer::state(*fx.engine).receiveAddress.reset();
  EXPECT_FALSE(fx.engine->verifyDerivation(KeysFixture::kPassword).ok);
}

TEST_F(SigningKeys, PublicGeneratorsOnlyForReadableStoredPhrases) {
  fx.addStoredWallet("good", phrase);
  fx.addStoredWallet("other", bip39Phrase(1));
  StringMap seeds = readStringMap(*fx.store, kSeedsKey);
  // Replaces the other wallet's stored phrase with a value that cannot be decrypted.
  seeds["key-other"] = "tvx1:damaged";
  writeStringMap(*fx.store, kSeedsKey, seeds);
  // A summary with no stored phrase is added as well; of the three wallets, only "good" yields a
  // generator.
  WalletSummary noSeed;
  noSeed.accountId = "noseed";
  EngineTestPeer::state(*fx.engine).wallets.push_back(noSeed);
  fx.initEngine();

  EngineTestPeer::derivePubGens(*fx.engine, KeysFixture::kPassword);
  ASSERT_EQ(fx.engine->state().pubGens.size(), 1u);
  EXPECT_EQ(fx.engine->state().pubGens.at("good")->receiveAddressAsStrings("devnet", 0, 1).at(0),
            testing::receiveAddressOf(phrase, 0, "devnet"));

  // A wrong password yields no generators and leaves none from the earlier call.
  EngineTestPeer::derivePubGens(*fx.engine, "wrong password");
  EXPECT_TRUE(fx.engine->state().pubGens.empty());
}

// The result follows the current networkId; it is empty before start-up, for an invalid phrase and
// for an unknown network.
TEST_F(SigningKeys, FirstAddressOfAPhraseOnTheActiveNetwork) {
  EXPECT_FALSE(fx.engine->firstAddressOf(phrase));  // before start-up
  fx.initEngine();
  EXPECT_EQ(fx.engine->firstAddressOf(phrase), testing::receiveAddressOf(phrase, 0, "devnet"));
  EngineTestPeer::state(*fx.engine).networkId = "testnet-10";
  EXPECT_EQ(fx.engine->firstAddressOf(phrase), testing::receiveAddressOf(phrase, 0, "testnet-10"));
  EXPECT_FALSE(fx.engine->firstAddressOf("abandon abandon"));
  EngineTestPeer::state(*fx.engine).networkId = "nonet";
  EXPECT_FALSE(fx.engine->firstAddressOf(phrase));
}

// firstKeyDataId looks only at the first id: an empty first entry gives no result instead of
// falling back to "second".
TEST(AccountIds, TakenFromDescriptorsWhenSet) {
  sdk::AccountDescriptor descriptor;
  EXPECT_FALSE(WalletEngine::accountIdOf(descriptor));
  EXPECT_FALSE(firstKeyDataId(descriptor));
  descriptor.prvKeyDataIds = {"", "second"};
  EXPECT_FALSE(firstKeyDataId(descriptor));
  descriptor.accountId = "acct";
  descriptor.prvKeyDataIds = {"first", "second"};
  EXPECT_EQ(WalletEngine::accountIdOf(descriptor), "acct");
  EXPECT_EQ(firstKeyDataId(descriptor), "first");
}

// The receive address comes first, then the change address, then the rest; blanks are skipped and
// each repeat keeps its first place, giving r, a, b.
TEST(AccountIds, DescriptorAddressesOnceInOrderWithoutBlanks) {
  sdk::AccountDescriptor descriptor;
  descriptor.receiveAddress = "r";
  descriptor.changeAddress = "";
  descriptor.addresses = {"a", "r", "", "b", "a"};
  EXPECT_EQ(collectDescriptorAddresses(descriptor), (std::vector<std::string>{"r", "a", "b"}));
}

}  // namespace
}  // namespace tavro::engine
