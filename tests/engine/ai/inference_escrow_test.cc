// Escrow delegation certificates and the chat identity, from a wallet opened
// on a stored phrase.
#include <gtest/gtest.h>

#include <cctype>

#include "engine/engine_test_peer.h"
#include "engine/keys/keys_test_support.h"
#include "inference/escrow_certificate.h"

namespace tavro::engine {
namespace {

using testing::bip39Phrase;
using testing::failureOf;
using testing::KeysFixture;
using testing::receiveAddressOf;

// The accepted form of an escrow key. EscrowKeyForms builds every refused case from it by
// dropping, appending or prefixing characters, so the tests depend on its exact length and lower
// case.
constexpr char kEscrowKey[] = "66aef9471b2c3d4e5f60718293a4b5c6d7e8f90112233445566778899aabbccd";


// Each test gets a fresh KeysFixture whose engine state says devnet, so the engine's addresses
// match those from receiveAddressOf(..., "devnet"). Signing and the chat key only succeed after
// open().
class InferenceIdentity : public ::testing::Test {
 protected:
  InferenceIdentity() { EngineTestPeer::state(*fx.engine).networkId = "devnet"; }
  // Stores the phrase under account "acct" and opens it. The chat key's owner string "acct|devnet"
  // comes from that name.
  void open() { fx.openAs(fx.addStoredWallet("acct", phrase)); }

  KeysFixture fx;
  std::string phrase = bip39Phrase(8);
};

TEST_F(InferenceIdentity, EscrowKeyForms) {
  open();
  // Surrounding whitespace and upper case are accepted, and every form yields a certificate that
  // verifies against the lowercase key, so signing normalises the key before use.
  const std::string upperPadded = "  " + std::string(kEscrowKey) + "\n";
  std::string upper = upperPadded;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& accepted : {std::string(kEscrowKey), upperPadded, upper}) {
    EscrowDelegation delegation = fx.engine->signEscrowDelegation(accepted);
    EXPECT_EQ(delegation.cert.size(), 128u);
    EXPECT_TRUE(inference::verifyEscrowCertificate(delegation.cert, kEscrowKey, delegation.address));
  }
  // Refused: one character short, one too many, a 0x at either end, a non-hex character, empty,
  // and inner spaces. All of them give the same format message.
  const std::string refused[] = {std::string(kEscrowKey).substr(1), std::string(kEscrowKey) + "0",
                                 "0x" + std::string(kEscrowKey), std::string(kEscrowKey).substr(2) + "0x",
                                 std::string(kEscrowKey).substr(1) + "g", "", "66ae f947"};
  for (const std::string& key : refused) {
    EXPECT_EQ(failureOf([&] { fx.engine->signEscrowDelegation(key); }), inference::kEscrowKeyFormatMessage) << key;
  }
}

TEST_F(InferenceIdentity, CertificateVerifiesOnlyAgainstTheAddressItWasSignedFor) {
  open();
  EngineState& s = EngineTestPeer::state(*fx.engine);
  const std::string first = receiveAddressOf(phrase, 0, "devnet");
  const std::string second = receiveAddressOf(phrase, 1, "devnet");
  ASSERT_EQ(s.receiveAddress, first);
  EscrowDelegation one = fx.engine->signEscrowDelegation(kEscrowKey);
  EXPECT_EQ(one.address, first);

  // The second address is also pushed onto receiveAddresses, so the engine still treats the new
  // active address as this wallet's. The next certificate then names it.
  s.receiveAddress = second;
  s.receiveAddresses.push_back(second);
  EscrowDelegation two = fx.engine->signEscrowDelegation(kEscrowKey);
  EXPECT_EQ(two.address, second);
  EXPECT_NE(one.cert, two.cert);
  EXPECT_TRUE(inference::verifyEscrowCertificate(one.cert, kEscrowKey, first));
  EXPECT_FALSE(inference::verifyEscrowCertificate(one.cert, kEscrowKey, second));
  EXPECT_TRUE(inference::verifyEscrowCertificate(two.cert, kEscrowKey, second));
  EXPECT_FALSE(inference::verifyEscrowCertificate(two.cert, kEscrowKey, first));
  // Another escrow key is not covered by the certificate.
  EXPECT_FALSE(inference::verifyEscrowCertificate(one.cert, std::string(64, 'a'), first));
}

TEST_F(InferenceIdentity, EscrowRefusalsInOrder) {
  // The refusals come in a fixed order: open, unlocked, key format, a receive address, then an
  // address this wallet can derive. Each step below removes one obstacle to reach the next
  // message.
  EXPECT_EQ(failureOf([&] { fx.engine->signEscrowDelegation("bad"); }), "Open the wallet first.");
  open();
  EngineState& s = EngineTestPeer::state(*fx.engine);
  std::optional<sdk::LockedText> secret = s.signingSecret;
  s.signingSecret.reset();
  EXPECT_EQ(failureOf([&] { fx.engine->signEscrowDelegation("bad"); }), "Wallet is locked.");
  s.signingSecret = secret;
  s.receiveAddress.reset();
  // With no receive address, a bad key still reports the format error, so the format is checked
  // before the address is looked up.
  EXPECT_EQ(failureOf([&] { fx.engine->signEscrowDelegation("bad"); }), inference::kEscrowKeyFormatMessage);
  EXPECT_EQ(failureOf([&] { fx.engine->signEscrowDelegation(kEscrowKey); }), "No receive address available.");
  s.receiveAddress = receiveAddressOf(bip39Phrase(1), 0, "devnet");  // another wallet's address
  EXPECT_EQ(failureOf([&] { fx.engine->signEscrowDelegation(kEscrowKey); }),
            "The active receive address is not derivable from this wallet.");
}

TEST_F(InferenceIdentity, ChatKeyIsReceiveKeyZeroCachedPerAccountAndNetwork) {
  // Before open() there is no secret, so even the chat key reports the wallet as locked.
  EXPECT_EQ(failureOf([&] { fx.engine->chatKey(); }), "Wallet is locked.");
  open();
  EngineState& s = EngineTestPeer::state(*fx.engine);
  const std::string first = receiveAddressOf(phrase, 0, "devnet");
  // The chat key must come from receive index 0, even though index 1 is active.
  s.receiveAddress = receiveAddressOf(phrase, 1, "devnet");  // the active address does not matter

  ChatKey key = fx.engine->chatKey();
  EXPECT_EQ(key.owner, "acct|devnet");
  EXPECT_EQ(key.address, first);
  EXPECT_EQ(sdk::PrivateKey(key.privateKeyHex).toAddress("devnet").toString(), first);
  ASSERT_TRUE(s.chatKeyCache);

  // Cached: a wrong secret now would fail a fresh derivation.
  s.signingSecret = "wrong password";
  EXPECT_EQ(fx.engine->chatKey().privateKeyHex, key.privateKeyHex);

  // The cache is keyed by account and network, so a new network misses it. A fresh derivation then
  // runs with the wrong secret and fails.
  s.networkId = "testnet-10";
  EXPECT_EQ(failureOf([&] { fx.engine->chatKey(); }), "Wrong password.");
  s.signingSecret = KeysFixture::kPassword;
  EXPECT_EQ(fx.engine->chatKey().owner, "acct|testnet-10");
  // Same private key as on devnet; only the owner part changes with the network.
  EXPECT_EQ(fx.engine->chatKey().privateKeyHex, key.privateKeyHex);

  testing::runToEnd(fx.io, fx.engine->lock());
  // Locking clears the cached chat key along with the secret.
  EXPECT_FALSE(s.chatKeyCache);
  EXPECT_EQ(failureOf([&] { fx.engine->chatKey(); }), "Wallet is locked.");
}

}  // namespace
}  // namespace tavro::engine
