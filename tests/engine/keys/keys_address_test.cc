// Address validation for the network in use.
#include <gtest/gtest.h>

#include "engine/engine_test_peer.h"
#include "engine/keys/keys_test_support.h"
#include "sdk/keys.h"

namespace tavro::engine {
namespace {

// One fixed key is used on every network, so the cases compare the same key's address under
// different networks.
constexpr char kSomeKey[] = "8f2a559490c0a8b29a3d9b4b7a8a3b0b6f3c1d2e4f5a6b7c8d9e0f1a2b3c4d5e";

// Builds the address of kSomeKey on the given network as text.
std::string addressOn(const char* networkId) { return sdk::PrivateKey(kSomeKey).toAddress(networkId).toString(); }

struct ValidationCase {
  const char* activeNetwork;
  std::string text;
  bool valid;
};

TEST(ValidateAddress, AcceptsOnlyAddressesOfTheActiveNetwork) {
  testing::KeysFixture fx;
  fx.initEngine();
  const std::string mainnet = addressOn("mainnet");
  const std::string testnet = addressOn("testnet-10");
  const std::string devnet = addressOn("devnet");
  std::string corrupted = mainnet;
  // Flips the last character between q and p, so the text differs from a valid mainnet address in
  // exactly one character.
  corrupted.back() = corrupted.back() == 'q' ? 'p' : 'q';

  // The cases cover surrounding blanks being accepted, addresses from another network, a
  // one-character change, empty and blank text, a prefix alone, an address without its prefix and
  // a 10,000-character string.
  const ValidationCase cases[] = {
      {"mainnet", mainnet, true},
      {"mainnet", "  " + mainnet + "\n", true},
      {"mainnet", testnet, false},
      {"testnet-10", mainnet, false},
      {"testnet-10", testnet, true},
      {"devnet", devnet, true},
      {"devnet", mainnet, false},
      {"mainnet", corrupted, false},
      {"mainnet", "", false},
      {"mainnet", "   ", false},
      {"mainnet", "tavro:", false},
      {"mainnet", mainnet.substr(mainnet.find(':') + 1), false},
      {"mainnet", std::string(10000, 'q'), false},
  };
  for (const ValidationCase& c : cases) {
    // The network is written straight into the state, so one fixture can check every network
    // without reconnecting.
    EngineTestPeer::state(*fx.engine).networkId = c.activeNetwork;
    // The failure message keeps only the first 80 characters, so the 10,000-character case stays
    // readable.
    EXPECT_EQ(fx.engine->validateAddress(c.text), c.valid) << c.activeNetwork << " " << c.text.substr(0, 80);
  }
}

TEST(ValidateAddress, ExpectedPrefixFallsBackToTheStartUpPrefix) {
  testing::KeysFixture fx;
  fx.initEngine();
  EngineTestPeer::state(*fx.engine).networkId = "testnet-10";
  EXPECT_EQ(fx.engine->expectedAddressPrefix(), "tavrotest");

  // An SDK that cannot make the probe address leaves the mainnet prefix found at start-up.
  EngineDependencies failing;
  // Only mainnet gives a probe address, so start-up finds the "tavro" prefix but the testnet-10
  // probe throws.
  failing.addressOf = [](const std::string&, const std::string& networkId) -> std::string {
    if (networkId == "mainnet") return "tavro:qprobe";
    throw Error("unknown network");
  };
  testing::EngineFixture broken(failing);
  broken.initEngine();
  EngineTestPeer::state(*broken.engine).networkId = "testnet-10";
  // With the probe failing, the prefix found at start-up is used, so a mainnet address passes and
  // a testnet-10 one fails.
  EXPECT_EQ(broken.engine->expectedAddressPrefix(), "tavro");
  EXPECT_TRUE(broken.engine->validateAddress(addressOn("mainnet")));
  EXPECT_FALSE(broken.engine->validateAddress(addressOn("testnet-10")));
}

}  // namespace
}  // namespace tavro::engine
