// The engine's own derivation against the accounts of the SDK wallet file:
// both must give the same addresses for the same phrase and index.
#include <gtest/gtest.h>

#include "engine/engine_test_peer.h"
#include "engine/keys/keys_test_support.h"

namespace tavro::engine {
namespace {

using testing::runToEnd;

// Runs the real SDK wallet: the coroutine creates the wallet file, imports the phrase as key data
// and creates a bip32 account, and the engine's own derivation must then agree with that account's
// addresses. The node settings are set, but no connection is made.
TEST(KeysWithSdkWallet, EngineKeysMatchTheSdkAccountOfThePhrase) {
  testing::KeysFixture fx(/*realSdkWallet=*/true);
  fx.initEngine();
  EngineTestPeer::state(*fx.engine).nodeSettings = {"ws://127.0.0.1:9", "devnet"};
  EngineTestPeer::state(*fx.engine).networkId = "devnet";
  fx.engine->ensureWallet();
  std::shared_ptr<sdk::Wallet> wallet = fx.engine->state().wallet;
  const std::string phrase = testing::bip39Phrase(9);

  sdk::AccountDescriptor descriptor = runToEnd(fx.io, [&]() -> boost::asio::awaitable<sdk::AccountDescriptor> {
    sdk::WalletCreateArgs create{testing::KeysFixture::kPassword};
    co_await wallet->walletCreate(std::move(create));
    sdk::PrvKeyDataCreateArgs keyData{testing::KeysFixture::kPassword, "mnemonic", phrase, "One"};
    std::string keyDataId = co_await wallet->prvKeyDataCreate(std::move(keyData));
    sdk::AccountsCreateArgs account{testing::KeysFixture::kPassword, "bip32", "One", keyDataId};
    co_return co_await wallet->accountsCreate(std::move(account));
  }());
  fx.rememberWallet(descriptor, phrase);
  fx.openAs(descriptor);

  EXPECT_EQ(fx.engine->firstAddressOf(phrase), descriptor.receiveAddress);
  EXPECT_TRUE(fx.engine->verifyDerivation(testing::KeysFixture::kPassword).ok);
  const SigningKeyMap keys = fx.engine->deriveKeyMap(testing::KeysFixture::kPassword);
  EXPECT_TRUE(keys.contains(descriptor.changeAddress));

  // The address the SDK creates next must be this phrase's receive address at index 1, and it must
  // already be covered by the key map derived before it was created.
  const std::string created = runToEnd(fx.io, fx.engine->newReceiveAddress());
  EXPECT_EQ(created, testing::receiveAddressOf(phrase, 1, "devnet"));
  EXPECT_EQ(fx.engine->state().receiveAddresses, (std::vector<std::string>{descriptor.receiveAddress, created}));
  EXPECT_TRUE(keys.contains(created));

  // Not connected: every balance reads 0, the receive addresses stay listed.
  std::vector<AddressBalance> listed = runToEnd(fx.io, fx.engine->listAccounts(5));
  ASSERT_EQ(listed.size(), 2u);
  // The created address comes first because creating it made it the active address, and the active
  // address is listed first.
  EXPECT_EQ(listed[0].address, created);
  EXPECT_EQ(listed[1].address, descriptor.receiveAddress);
}

}  // namespace
}  // namespace tavro::engine
