// Phrase -> keys and addresses, and the depth rule of the signing keys.
#include <gtest/gtest.h>

#include "engine/keys/key_derivation.h"
#include "engine/keys/keys_test_support.h"
#include "sdk/bip32.h"
#include "sdk/mnemonic.h"

namespace tavro::engine {
namespace {

using testing::bip39Phrase;

// The account's keys are those of m/44'/111111'/0'/<chain>/<index> of the
// BIP-39 seed without passphrase, derived here along the full BIP-32 path.
std::string pathAddress(const std::string& phrase, const std::string& chainAndIndex, const std::string& networkId) {
  // The address is derived along the full path, from phrase to seed to master key to child,
  // without the generators under test, so it serves as an independent reference.
  const sdk::Mnemonic mnemonic(phrase);
  const sdk::XPrv master = sdk::XPrv::fromSeed(mnemonic.seedBytes().span());
  return master.derivePath("m/44'/111111'/0'/" + chainAndIndex).privateKey().toAddress(networkId).toString();
}

TEST(KeyDerivation, GeneratorsGiveTheAccountKeysOfThePhrase) {
  // Vectors 0 and 8 of bip39Phrase are a 12-word and a 24-word phrase.
  for (size_t vector : {size_t{0}, size_t{8}}) {  // 12 and 24 words
    const std::string phrase = bip39Phrase(vector);
    const sdk::PublicKeyGenerator pub = publicGeneratorOf(phrase);
    const sdk::PrivateKeyGenerator prv = privateGeneratorOf(phrase);
    for (const char* network : {"mainnet", "devnet"}) {
      // The range [4, 5) yields a single address, so .at(0) is receive index 4, which is compared
      // with path 0/4. Likewise [2, 3) is change index 2.
      EXPECT_EQ(pub.receiveAddressAsStrings(network, 4, 5).at(0), pathAddress(phrase, "0/4", network));
      EXPECT_EQ(pub.changeAddressAsStrings(network, 2, 3).at(0), pathAddress(phrase, "1/2", network));
      EXPECT_EQ(prv.receiveKey(4).toAddress(network).toString(), pathAddress(phrase, "0/4", network));
      EXPECT_EQ(prv.changeKey(2).toAddress(network).toString(), pathAddress(phrase, "1/2", network));
    }
  }
}

TEST(KeyDerivation, ToleratesStrayBlanksButNotABadPhrase) {
  const std::string phrase = bip39Phrase(1);
  std::string spaced = "  " + phrase + "\n";
  // Replaces the first blank at or after position 3 with space, tab, space, putting a run of mixed
  // blanks inside the phrase as well as around it.
  spaced.replace(spaced.find(' ', 3), 1, " \t ");
  EXPECT_EQ(publicGeneratorOf(spaced).receiveAddressAsStrings("mainnet", 0, 1),
            publicGeneratorOf(phrase).receiveAddressAsStrings("mainnet", 0, 1));

  std::string broken = phrase;
  // Replaces the first word with "zoo", which must make the phrase fail with Error.
  broken.replace(0, broken.find(' '), "zoo");
  EXPECT_THROW(publicGeneratorOf(broken), Error);
  // An empty phrase is rejected as well.
  EXPECT_THROW(privateGeneratorOf(""), Error);
}

struct DepthCase {
  const char* name;
  bool change;               // the account address lies on the change chain
  uint32_t index;            // ... at this index
  uint32_t expectedIndices;  // indices derived per chain
  bool covered;              // the address got a key
};

class SigningKeyDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(SigningKeyDepth, DerivesUntilTheAccountIsCoveredWithinTheCap) {
  const DepthCase& c = GetParam();
  const std::string phrase = bip39Phrase(0);
  const sdk::PublicKeyGenerator pub = publicGeneratorOf(phrase);
  // The deep address sits at the case's index on the chosen chain; the account also holds receive
  // index 0.
  const std::string deep = c.change ? pub.changeAddressAsStrings("devnet", c.index, c.index + 1).at(0)
                                    : pub.receiveAddressAsStrings("devnet", c.index, c.index + 1).at(0);
  const std::vector<std::string> account = {pub.receiveAddressAsStrings("devnet", 0, 1).at(0), deep};

  // 20 is the minimum number of indices per chain and 1000 the cap. For receive index 57, indices
  // 0 to 57 are derived, which makes 58; for index 1200, derivation stops at the cap of 1000 and
  // the address gets no key.
  const SigningKeyMap keys = deriveSigningKeys(privateGeneratorOf(phrase), "devnet", account, 20, 1000);

  // Each index gives one receive key and one change key, so 58 indices make 116 keys.
  EXPECT_EQ(keys.size(), 2u * c.expectedIndices);
  EXPECT_EQ(keys.contains(deep), c.covered);
  if (c.covered) {
    EXPECT_EQ(keys.find(deep)->toAddress("devnet").toString(), deep);
  }
  // Index by index, the receive key before the change key.
  const uint32_t last = c.expectedIndices - 1;
  // Keys go index by index, receive key first, so index `last` sits at positions 2*last and
  // 2*last+1; for last = 57 those are 114 and 115.
  EXPECT_EQ(keys.addresses()[2 * last], pub.receiveAddressAsStrings("devnet", last, last + 1).at(0));
  EXPECT_EQ(keys.addresses()[2 * last + 1], pub.changeAddressAsStrings("devnet", last, last + 1).at(0));
}

// Index 19 lies within the minimum of 20, so exactly 20 indices are derived. Change index 57 needs
// the same 58 as receive index 57, and 1200 passes the cap.
INSTANTIATE_TEST_SUITE_P(
    Cases, SigningKeyDepth,
    ::testing::Values(DepthCase{"WithinTheFirst20", false, 19, 20, true},
                      DepthCase{"ReceiveIndex57", false, 57, 58, true},
                      DepthCase{"ChangeIndex57", true, 57, 58, true},
                      DepthCase{"Beyond999", false, 1200, 1000, false}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

TEST(KeyDerivation, DepthArgumentSetsTheMinimumAndKeysMatchTheirAddresses) {
  const std::string phrase = bip39Phrase(0);
  // With no account addresses, depth 3 alone decides the count: 3 indices times 2 chains make 6
  // keys.
  const SigningKeyMap keys = deriveSigningKeys(privateGeneratorOf(phrase), "mainnet", {}, 3, 1000);
  ASSERT_EQ(keys.size(), 6u);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys.keys()[i].toAddress("mainnet").toString(), keys.addresses()[i]);
  }
  // Position 0 is receive index 0 and position 1 is change index 0, checked against the helpers'
  // addresses for the phrase.
  EXPECT_EQ(keys.addresses()[0], testing::receiveAddressOf(phrase, 0));
  EXPECT_EQ(keys.addresses()[1], testing::changeAddressOf(phrase, 0));
}

}  // namespace
}  // namespace tavro::engine
