/*
 * These tests run BIP32 key derivation against a JSON vector file. Private chains are derived from
 * seeds, and public derivation is checked for each non-hardened step. Every listed invalid
 * serialized key must be rejected, along with bad path syntax and bad seeds. Parsed keys must
 * print back to the same text, and error messages must not repeat the key they refused.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sdk/bip32.h"
#include "sdk/error.h"
#include "key_vectors.h"

namespace tavro::sdk {
namespace {

nlohmann::json bip32Vectors() { return nlohmann::json::parse(testing::readDataFile("bip32-vectors.json"))["vectors"]; }

TEST(Bip32, DerivesEveryChainOfVectorsOneToFour) {
  size_t chains = 0;
  for (const auto& vector : bip32Vectors()) {
    // Only vectors with a seed describe chains. The vector of invalid keys is skipped.
    if (!vector.contains("seed_hex")) continue;
    const XPrv master(vector["seed_hex"].get<std::string>());
    for (const auto& chain : vector["chains"]) {
      const std::string path = chain["path"];
      SCOPED_TRACE("vector " + std::to_string(vector["vector"].get<int>()) + " " + path);
      const XPrv key = master.derivePath(path);
      EXPECT_EQ(key.toString(), chain["xprv"]);
      EXPECT_EQ(key.toXPub(), chain["xpub"]);
      // Both texts parse back to the same key.
      EXPECT_EQ(XPrv::fromString(chain["xprv"].get<std::string>()).toString(), chain["xprv"]);
      EXPECT_EQ(XPub::fromString(chain["xpub"].get<std::string>()).toString(), chain["xpub"]);
      ++chains;
    }
  }
  // Pins the total so that a vector file missing chains fails.
  EXPECT_EQ(chains, 17u);
}

TEST(Bip32, PublicDerivationMatchesForEveryNonHardenedStep) {
  size_t steps = 0;
  for (const auto& vector : bip32Vectors()) {
    if (!vector.contains("chains")) continue;
    const auto& chains = vector["chains"];
    for (size_t i = 1; i < chains.size(); ++i) {
      const std::string parentPath = chains[i - 1]["path"];
      const std::string path = chains[i]["path"];
      const std::string last = path.substr(path.rfind('/') + 1);
      // Keeps only pairs where the child path is the parent path plus one index without the
      // hardened marker 'H'.
      if (last.back() == 'H' || path.substr(0, path.rfind('/')) != parentPath) continue;
      const XPub parent = XPub::fromString(chains[i - 1]["xpub"].get<std::string>());
      EXPECT_EQ(parent.derivePath(last).toString(), chains[i]["xpub"]) << path;
      // A public key cannot derive a hardened child.
      EXPECT_THROW(parent.deriveChild(kHardened), Error);
      ++steps;
    }
  }
  EXPECT_GE(steps, 5u);
}

TEST(Bip32, RejectsEveryInvalidKeyOfVectorFive) {
  size_t rejected = 0;
  for (const auto& vector : bip32Vectors()) {
    if (!vector.contains("invalid_keys")) continue;
    for (const auto& invalid : vector["invalid_keys"]) {
      const std::string key = invalid["key"];
      SCOPED_TRACE(invalid["reason"].get<std::string>());
      // Whichever kind the text claims to be, neither parser may accept it.
      EXPECT_THROW(XPrv::fromString(key), Error);
      EXPECT_THROW(XPub::fromString(key), Error);
      try {
        // Parses a second time just to read the message, which must not contain the rejected text.
        XPrv::fromString(key);
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).find(key), std::string::npos) << "message repeats the key";
      }
      ++rejected;
    }
  }
  // Pins the number of invalid keys that were checked.
  EXPECT_EQ(rejected, 16u);
}

TEST(Bip32, PathSyntax) {
  const XPrv master("000102030405060708090a0b0c0d0e0f");
  // kHardened on its own is index 0H.
  const std::string expected = master.deriveChild(kHardened).deriveChild(1).toString();
  // The hardened marker may be H, an apostrophe or h, and the leading "m/" is optional.
  for (const std::string_view path : {"m/0H/1", "m/0'/1", "m/0h/1", "0H/1"}) {
    EXPECT_EQ(master.derivePath(path).toString(), expected) << path;
  }
  EXPECT_EQ(master.derivePath("m").toString(), master.toString());
  // Bad paths: empty segments, signs, 2147483648 (2^31) without a marker, a doubled marker, a
  // space, 4294967296 (2^32) and "mm".
  for (const std::string_view bad : {"m/", "m//1", "m/1/", "x/1", "m/-1", "m/+1", "m/2147483648", "m/1HH", "m/ 1",
                                     "m/4294967296", "mm/1"}) {
    EXPECT_THROW(master.derivePath(bad), Error) << bad;
  }
}

TEST(Bip32, RejectsBadSeedsAndHostileText) {
  EXPECT_THROW(XPrv(std::string(30, '0')), Error);   // 15 bytes
  EXPECT_THROW(XPrv(std::string(130, '0')), Error);  // 65 bytes
  // Seed text that is not hex is refused.
  EXPECT_THROW(XPrv("zz" + std::string(30, '0')), Error);
  // Bad keys: empty text, a bare "xprv", 5000 characters, a key-shaped text, and the same text
  // with extra trailing characters including non-ASCII.
  for (const std::string& bad : {std::string(), std::string("xprv"), std::string(5000, 'x'),
                                 std::string("xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3TGtRBeJgk33yuGBxrMPH"),
                                 std::string("xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3TGtRBeJgk33yuGBxrMPHi\xc3\xa9")}) {
    EXPECT_THROW(XPrv::fromString(bad), Error);
    EXPECT_THROW(XPub::fromString(bad), Error);
  }
}

}  // namespace
}  // namespace tavro::sdk
