// The checks every paying operation makes before it touches keys or the
// node, and the run record's stop and clear.
#include <gtest/gtest.h>

#include "engine/engine_test_peer.h"
#include "engine/engine_test_support.h"
#include "engine/support/engine_error.h"
#include "inference/models.h"
#include "sdk/keys.h"

namespace tavro::engine {
namespace {

using testing::EngineFixture;
using testing::runToEnd;

// Fixture whose engine is built for mainnet and whose state is set directly through EngineTestPeer
// instead of by unlocking and syncing.
class SendGuards : public ::testing::Test {
 protected:
  SendGuards() {
    fixture.initEngine();
    EngineTestPeer::buildWallet(*fixture.engine, NodeSettings{"ws://127.0.0.1:9", "mainnet"});
  }

  // An open, connected, synced wallet; each case then breaks one thing.
  void openConnected() {
    // These are the fields the guards read; the receive address is the destination itself, a valid
    // mainnet address.
    EngineState& s = EngineTestPeer::state(*fixture.engine);
    s.accountId = "account";
    s.signingSecret = "secret";
    s.receiveAddress = destination;
    s.conn = ConnectionState::Connected;
    s.synced = true;
  }

  // A transaction of one output of `value`, never sent.
  static sdk::Transaction unsentTx(sdk::Tavi value) {
    sdk::Transaction tx;
    tx.outputs.push_back({value, sdk::ScriptPublicKey{0, {0x20}}});
    return tx;
  }
  // unsentTx(value) as a submission of the open account whose answer was
  // lost, stored as the engine stores it and taken up as on adopting the
  // account.
  void loseSubmission(sdk::Tavi value) {
    // The record is written straight to the fixture's store with a callback that does nothing.
    // restore then takes it up for "account", so the engine holds one lost submission of the open
    // account.
    sdk::Transaction tx = unsentTx(value);
    LostSubmissionRecord(*fixture.store, [](const std::string&) {})
        .add(LostSubmission{sdk::transactionIdHex(tx), tx, {}, "account"});
    fixture.engine->submissions().restore("account");
  }
  static std::string lostRefusal(sdk::Tavi value) {
    // The refusal names the lost transaction by its id, which depends only on the transaction
    // built from the value. The expected text can therefore be built ahead of the call.
    return "The outcome of transaction " + sdk::transactionIdHex(unsentTx(value)) +
           " is not known yet. Wait until the wallet has checked it with the node before sending again.";
  }

  // Only EngineError is caught, so its kind can be checked; any other exception escapes and fails
  // the test.
  std::optional<EngineError> engineFailureOf(boost::asio::awaitable<void> operation) {
    try {
      runToEnd(fixture.io, std::move(operation));
    } catch (const EngineError& error) {
      return error;
    }
    return std::nullopt;
  }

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
  // The fixed key's mainnet address, of the same network as the engine.
  std::string destination =
      sdk::PrivateKey("1111111111111111111111111111111111111111111111111111111111111111").toAddress("mainnet").toString();
};

// Every paying operation: a send, a consolidation, a public and a sealed
// inference request.
struct Spend {
  const char* name;
  // start begins one paying operation with minimal arguments; each case expects a refusal before
  // those arguments matter.
  std::function<boost::asio::awaitable<void>(WalletEngine&, const std::string& destination)> start;
};

boost::asio::awaitable<void> sendOne(WalletEngine& engine, const std::string& destination) {
  co_await engine.send(destination, 1);
}
boost::asio::awaitable<void> consolidateAll(WalletEngine& engine, const std::string&) { co_await engine.consolidate(); }
boost::asio::awaitable<void> askPublicly(WalletEngine& engine, const std::string&) {
  // A named request: GCC 12 destroys a temporary argument of a co_await twice.
  InferenceRequest request{std::string(inference::INFERENCE_MODELS[0].key), "hello", 64};
  co_await engine.submitInference(std::move(request));
}
boost::asio::awaitable<void> askSealed(WalletEngine& engine, const std::string&) {
  SealedInferenceRequest request;
  // An empty seal suffices, as each case asserts the operation is refused.
  request.seal = [](std::vector<SealOutpoint>) -> boost::asio::awaitable<std::string> { co_return std::string(); };
  co_await engine.submitSealedInference(std::move(request));
}

const Spend kSpends[] = {
    {"send", sendOne}, {"consolidate", consolidateAll}, {"inference", askPublicly}, {"sealed inference", askSealed}};

// Each broken state is tried against every paying operation, and each must end in the listed
// message and error kind.
TEST_F(SendGuards, RefusalsBeforeAnyWork) {
  struct Case {
    const char* name;
    std::function<void(EngineState&)> breakIt;
    std::string message;
    ErrorKind kind;
  };
  const std::vector<Case> cases = {
      {"no account", [](EngineState& s) { s.accountId.reset(); }, "Wallet is locked.", ErrorKind::Locked},
      {"no wallet", [](EngineState& s) { s.wallet.reset(); }, "Wallet is locked.", ErrorKind::Locked},
      {"no secret", [](EngineState& s) { s.signingSecret.reset(); }, "Wallet is locked.", ErrorKind::Locked},
      {"disconnected", [](EngineState& s) { s.conn = ConnectionState::Connecting; }, "Connect to a synced node first.",
       ErrorKind::NotSynced},
      {"not synced", [](EngineState& s) { s.synced = false; }, "Connect to a synced node first.", ErrorKind::NotSynced},
      {"busy", [](EngineState& s) { s.txInFlight = true; }, "Another transaction is already in progress. Please wait.",
       ErrorKind::Busy},
      {"outcome unknown",
       [this](EngineState&) { loseSubmission(1); },
       lostRefusal(1),
       ErrorKind::OutcomeUnknown},
      // Told before the node check: the node being away is why it waits.
      {"outcome unknown, node away",
       [this](EngineState& s) {
         loseSubmission(2);
         s.conn = ConnectionState::Disconnected;
       },
       lostRefusal(2),
       ErrorKind::OutcomeUnknown},
  };
  for (const Case& c : cases) {
    for (const Spend& spend : kSpends) {
      SCOPED_TRACE(std::string(c.name) + " / " + spend.name);
      // State is rebuilt before each pair: openConnected restores the fields, and buildWallet puts
      // back a wallet an earlier case may have reset.
      openConnected();
      EngineTestPeer::buildWallet(*fixture.engine, NodeSettings{"ws://127.0.0.1:9", "mainnet"});
      c.breakIt(EngineTestPeer::state(*fixture.engine));
      // Recorded before the call so that the busy case, which sets the guard itself, is checked as
      // unchanged rather than free.
      const bool busy = fixture.engine->state().txInFlight;
      std::optional<EngineError> failure = engineFailureOf(spend.start(*fixture.engine, destination));
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->what(), c.message);
      EXPECT_EQ(failure->kind(), c.kind);
      EXPECT_EQ(fixture.engine->state().txInFlight, busy);  // a refusal leaves the guard as it was
      // Undo what a case may leave behind: the busy flag, the session's lost submissions and the
      // stored record. Without this, a lost submission would leak into the next case and change
      // its refusal.
      EngineTestPeer::state(*fixture.engine).txInFlight = false;
      fixture.engine->submissions().endSession();
      fixture.store->remove(kLostSubmissionsKey);
    }
  }
}

// The engine is on mainnet, so the same key's devnet address fails the address check and the guard
// stays free.
TEST_F(SendGuards, DestinationOfAnotherNetworkIsRefusedFirst) {
  openConnected();
  const std::string devnetAddress =
      sdk::PrivateKey("1111111111111111111111111111111111111111111111111111111111111111").toAddress("devnet").toString();
  EXPECT_EQ(failureOf(fixture.engine->send(devnetAddress, 1)), "Invalid destination address.");
  EXPECT_FALSE(fixture.engine->state().txInFlight);
}

// Without the secret, both signing operations read as locked. feeRate does not sign and passes
// that check, but it still needs a wallet and has its own message.
TEST_F(SendGuards, SigningOperationsNeedTheHeldSecret) {
  openConnected();
  EngineTestPeer::state(*fixture.engine).signingSecret.reset();
  EXPECT_EQ(failureOf(fixture.engine->send(destination, 1)), "Wallet is locked.");
  EXPECT_EQ(failureOf(fixture.engine->consolidate()), "Wallet is locked.");
  EngineTestPeer::state(*fixture.engine).wallet.reset();
  EXPECT_EQ(failureOf(fixture.engine->feeRate()), "Wallet not ready.");
}

// stopConsolidate only marks an existing run with stopRequested. clearConsolidateRun only drops a
// run that is not running.
TEST_F(SendGuards, StopAndClearOnlyActOnTheRightRun) {
  WalletEngine& engine = *fixture.engine;
  engine.stopConsolidate();  // no run: nothing happens
  EXPECT_FALSE(engine.state().consolidateRun.has_value());

  EngineTestPeer::state(engine).consolidateRun = ConsolidateRun{};
  EngineTestPeer::state(engine).consolidateRun->running = true;
  engine.clearConsolidateRun();  // a running run stays
  ASSERT_TRUE(engine.isConsolidating());
  engine.stopConsolidate();
  EXPECT_TRUE(engine.state().consolidateRun->stopRequested);

  // Once the run has ended, clearing removes the record whether or not stop was asked again.
  EngineTestPeer::state(engine).consolidateRun->running = false;
  engine.stopConsolidate();
  engine.clearConsolidateRun();
  EXPECT_FALSE(engine.state().consolidateRun.has_value());
}

}  // namespace
}  // namespace tavro::engine
