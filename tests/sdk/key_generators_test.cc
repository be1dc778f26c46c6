/*
 * Checks the wallet key generators against one fixed master key, built once from a 12-word phrase
 * with no passphrase. Addresses from the public generator must equal the addresses of keys from
 * the private generator, for every network and across the whole non-hardened index range. Keys
 * must also match explicit paths of the form m/44'/111111'/account'/change/index. Bad arguments
 * must throw Error. Index ranges are half-open: (i, i + 1) yields exactly one address, and (4, 4)
 * yields none.
 */
#include <gtest/gtest.h>

#include "sdk/address.h"
#include "sdk/bip32.h"
#include "sdk/error.h"
#include "sdk/key_generators.h"
#include "sdk/mnemonic.h"

namespace tavro::sdk {
namespace {

class KeyGenerators : public ::testing::Test {
 protected:
  static std::string masterText() {
    // The function-local static is built on the first call and then reused, so the seed and key
    // derivation run once for all tests in the process.
    static const std::string text =
        XPrv(Mnemonic("legal winner thank year wave sausage worth useful legal winner thank yellow").toSeed())
            .toString();
    return text;
  }
};

TEST_F(KeyGenerators, PublicAndPrivateDerivationAgree) {
  const PublicKeyGenerator pub = PublicKeyGenerator::fromMasterXPrv(masterText());
  const PrivateKeyGenerator prv(masterText());
  // Both generators cover indices 0..299 on devnet, so each position i in the four vectors refers
  // to the same child index.
  const auto receive = pub.receiveAddressAsStrings("devnet", 0, 300);
  const auto change = pub.changeAddressAsStrings("devnet", 0, 300);
  const auto receiveKeys = prv.receiveKeys(0, 300);
  const auto changeKeys = prv.changeKeys(0, 300);
  ASSERT_EQ(receive.size(), 300u);
  ASSERT_EQ(receiveKeys.size(), 300u);
  for (uint32_t i = 0; i < 300; ++i) {
    EXPECT_EQ(receiveKeys[i].toAddress("devnet").toString(), receive[i]) << i;
    EXPECT_EQ(changeKeys[i].toAddress("devnet").toString(), change[i]) << i;
    // Receive and change addresses come from different branches (0 and 1), so they must differ at
    // every index.
    EXPECT_NE(receive[i], change[i]);
  }
  // These spot checks reach beyond the first 300 indices, up to kHardened - 1, the largest index
  // that is still non-hardened.
  for (const uint32_t i : {999u, 1000u, 65535u, 1u << 24, kHardened - 1}) {
    EXPECT_EQ(pub.receiveAddressAsStrings("mainnet", i, i + 1).at(0), prv.receiveKey(i).toAddress("mainnet").toString());
    EXPECT_EQ(pub.changeAddressAsStrings("mainnet", i, i + 1).at(0), prv.changeKey(i).toAddress("mainnet").toString());
  }
}

TEST_F(KeyGenerators, SingleAddressEqualsKeyAddressOnEveryNetwork) {
  const PublicKeyGenerator pub = PublicKeyGenerator::fromMasterXPrv(masterText());
  const PrivateKeyGenerator prv(masterText());
  for (const std::string_view network : {"mainnet", "testnet-10", "simnet", "devnet"}) {
    for (const uint32_t i : {0u, 1u, 7u, 57u}) {
      const auto one = pub.receiveAddressAsStrings(network, i, i + 1);
      ASSERT_EQ(one.size(), 1u);
      EXPECT_EQ(one[0], prv.receiveKey(i).toAddress(network).toString()) << network << " " << i;
      EXPECT_TRUE(Address::validate(one[0]));
    }
  }
}

TEST_F(KeyGenerators, FollowTheAccountPath) {
  const XPrv master = XPrv::fromString(masterText());
  const PrivateKeyGenerator account0(masterText());
  const PrivateKeyGenerator account3(masterText(), false, 3);
  // The third constructor argument picks the account, the third path level: account 3 maps to
  // m/44'/111111'/3'/…, and the default account is 0.
  EXPECT_EQ(account0.receiveKey(5).toString(), master.derivePath("m/44'/111111'/0'/0/5").privateKey().toString());
  EXPECT_EQ(account0.changeKey(2).toString(), master.derivePath("m/44'/111111'/0'/1/2").privateKey().toString());
  EXPECT_EQ(account3.receiveKey(0).toString(), master.derivePath("m/44'/111111'/3'/0/0").privateKey().toString());
  // receiveKeys(10, 12) starts at index 10, so element 1 is index 11.
  EXPECT_EQ(account0.receiveKeys(10, 12).at(1).toString(), account0.receiveKey(11).toString());
  // The cached public key is the one the secret gives.
  const PrivateKey derived = account0.receiveKey(9);
  // Rebuilding the key from its serialized secret recomputes the public key, and that must match
  // the value the derived key carries.
  EXPECT_EQ(PrivateKey(derived.toString()).xOnlyPublicKey(), derived.xOnlyPublicKey());
}

TEST_F(KeyGenerators, RejectUnsupportedArguments) {
  const PublicKeyGenerator pub = PublicKeyGenerator::fromMasterXPrv(masterText());
  const PrivateKeyGenerator prv(masterText());
  EXPECT_THROW(PublicKeyGenerator::fromMasterXPrv(masterText(), true), Error);
  EXPECT_THROW(PrivateKeyGenerator(masterText(), true), Error);
  // kHardened is the first hardened index, so it is rejected as an account number.
  EXPECT_THROW(PrivateKeyGenerator(masterText(), false, kHardened), Error);
  const std::string child = XPrv::fromString(masterText()).deriveChild(1).toString();
  // The child at index 1 is a valid extended key, but it is not a master key, so fromMasterXPrv
  // refuses it.
  EXPECT_THROW(PublicKeyGenerator::fromMasterXPrv(child), Error);
  EXPECT_THROW(PrivateKeyGenerator("not a key"), Error);
  EXPECT_THROW(pub.receiveAddressAsStrings("nonet", 0, 1), Error);
  // The end must not come before the start. An equal start and end is allowed and gives an empty
  // result, as checked below.
  EXPECT_THROW(pub.receiveAddressAsStrings("devnet", 5, 4), Error);
  // The end is exclusive, so kHardened + 1 would include the hardened index kHardened itself.
  EXPECT_THROW(pub.receiveAddressAsStrings("devnet", 0, kHardened + 1), Error);
  EXPECT_TRUE(pub.receiveAddressAsStrings("devnet", 4, 4).empty());
  EXPECT_THROW(prv.receiveKey(kHardened), Error);
  EXPECT_THROW(prv.changeKeys(3, 2), Error);
}

}  // namespace
}  // namespace tavro::sdk
