// The checks every send and consolidation makes before it touches keys or
// the node, and the run record's stop and clear.
#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "sdk/keys.h"

namespace tavro::engine {
namespace {

using testing::EngineFixture;
using testing::runToEnd;

class SendGuards : public ::testing::Test {
 protected:
  // Every case starts from an initialised engine whose wallet is built for mainnet against a local
  // node URL; the guards under test refuse before that node is used.
  SendGuards() {
    fixture.initEngine();
    fixture.engine->buildWallet(NodeSettings{"ws://127.0.0.1:9", "mainnet"});
  }

  // An open, connected, synced wallet; each case then breaks one thing.
  void openConnected() {
    // Sets exactly the fields the guards check; s.wallet comes from buildWallet.
    EngineState& s = fixture.engine->mutableState();
    s.accountId = "account";
    s.signingSecret = "secret";
    s.receiveAddress = destination;
    s.conn = ConnectionState::Connected;
    s.synced = true;
  }

  // Runs the operation to its end and returns the thrown message. When nothing is thrown it
  // returns "(no failure)", so a missing refusal shows as a readable mismatch.
  template <typename T>
  std::string failureOf(boost::asio::awaitable<T> operation) {
    try {
      runToEnd(fixture.io, std::move(operation));
    } catch (const std::exception& error) {
      return error.what();
    }
    return "(no failure)";
  }

  EngineFixture fixture;
  // A mainnet address, matching the wallet's network, so in each case only the broken field
  // decides the outcome.
  std::string destination =
      sdk::PrivateKey("1111111111111111111111111111111111111111111111111111111111111111").toAddress("mainnet").toString();
};

TEST_F(SendGuards, RefusalsBeforeAnyWork) {
  struct Case {
    const char* name;
    std::function<void(EngineState&)> breakIt;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no account", [](EngineState& s) { s.accountId.reset(); }, "Wallet is locked."},
      {"no wallet", [](EngineState& s) { s.wallet.reset(); }, "Wallet is locked."},
      {"disconnected", [](EngineState& s) { s.conn = ConnectionState::Connecting; }, "Connect to a synced node first."},
      {"not synced", [](EngineState& s) { s.synced = false; }, "Connect to a synced node first."},
      {"busy", [](EngineState& s) { s.txInFlight = true; }, "Another transaction is already in progress. Please wait."},
  };
  // Each case first restores the connected state and rebuilds the wallet, because earlier cases
  // reset accountId or wallet and would otherwise leave their break behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openConnected();
    fixture.engine->buildWallet(NodeSettings{"ws://127.0.0.1:9", "mainnet"});
    c.breakIt(fixture.engine->mutableState());
    // Read after the break: true only for "busy". The check below shows that a refusal neither
    // sets nor clears the flag.
    const bool busy = fixture.engine->state().txInFlight;
    EXPECT_EQ(failureOf(fixture.engine->send(destination, 1)), c.message);
    EXPECT_EQ(failureOf(fixture.engine->consolidate()), c.message);
    EXPECT_EQ(fixture.engine->state().txInFlight, busy);  // a refusal leaves the guard as it was
    // Clears the flag so the next case starts idle.
    fixture.engine->mutableState().txInFlight = false;
  }
}

TEST_F(SendGuards, DestinationOfAnotherNetworkIsRefusedFirst) {
  openConnected();
  const std::string devnetAddress =
      sdk::PrivateKey("1111111111111111111111111111111111111111111111111111111111111111").toAddress("devnet").toString();
  // The same key on devnet is refused with the address message even though the wallet is otherwise
  // ready, and the in-flight flag is never set.
  EXPECT_EQ(failureOf(fixture.engine->send(devnetAddress, 1)), "Invalid destination address.");
  EXPECT_FALSE(fixture.engine->state().txInFlight);
}

TEST_F(SendGuards, SigningOperationsNeedTheHeldSecret) {
  openConnected();
  fixture.engine->mutableState().signingSecret.reset();
  EXPECT_EQ(failureOf(fixture.engine->send(destination, 1)), "Wallet is locked.");
  EXPECT_EQ(failureOf(fixture.engine->consolidate()), "Wallet is locked.");
  fixture.engine->mutableState().wallet.reset();
  // feeRate needs the wallet but not the secret, and without the wallet its message differs from
  // the one send gives.
  EXPECT_EQ(failureOf(fixture.engine->feeRate()), "Wallet not ready.");
}

TEST_F(SendGuards, StopAndClearOnlyActOnTheRightRun) {
  WalletEngine& engine = *fixture.engine;
  // stopConsolidate with no run leaves consolidateRun empty instead of creating one.
  engine.stopConsolidate();  // no run: nothing happens
  EXPECT_FALSE(engine.state().consolidateRun.has_value());

  // While a run is marked running, clear leaves it in place and stop only sets stopRequested. Once
  // running is false, clear removes it.
  engine.mutableState().consolidateRun = ConsolidateRun{};
  engine.mutableState().consolidateRun->running = true;
  engine.clearConsolidateRun();  // a running run stays
  ASSERT_TRUE(engine.isConsolidating());
  engine.stopConsolidate();
  EXPECT_TRUE(engine.state().consolidateRun->stopRequested);

  engine.mutableState().consolidateRun->running = false;
  engine.stopConsolidate();
  engine.clearConsolidateRun();
  EXPECT_FALSE(engine.state().consolidateRun.has_value());
}

}  // namespace
}  // namespace tavro::engine
