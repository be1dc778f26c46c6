// Sending against a live tavro-devnet with a real SDK wallet.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>

#include "engine/send_test_support.h"
#include "sdk/error.h"

namespace tavro::engine::testing {
namespace {

using namespace std::chrono_literals;

// The message of `operation`'s failure.
template <typename T>
std::string failureOf(DevnetWallet& wallet, boost::asio::awaitable<T> operation) {
  // Runs the operation to its end on the wallet and returns the exception text. On success it
  // returns a fixed marker, so an expected message cannot be matched by accident.
  try {
    wallet.run(std::move(operation));
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no failure)";
}

// Waits until the node lists exactly `count` coins of the wallet (blocks
// come every 200 ms and take in the submitted transactions).
void awaitCoinCount(DevnetWallet& wallet, size_t count) {
  // pump drives the wallet until the predicate holds or 30 s pass; a false return means the node
  // never listed that many coins in time.
  ASSERT_TRUE(wallet.pump([&] { return wallet.coins().size() == count; }, 30s));
}

// Three funded coins of kTvo pay kTvo: 3 kTvo in, kTvo out and TAVRO_MIN_FEE of fee leave one
// change coin of 2 kTvo - TAVRO_MIN_FEE. That change then pays all it can with no change output.
TEST(SendDevnet, PaysWithChangeThenSendsAllButTheFee) {
  DevnetWallet wallet;
  const std::string destination = otherDevnetAddress();
  // fund gives the wallet three separate coins of kTvo each, so coin counts below can be traced
  // exactly.
  wallet.fund(3, kTvo);

  FeeEstimate estimate = wallet.run(wallet.engine().estimate(destination, kTvo));
  EXPECT_EQ(estimate.feeTavi, TAVRO_MIN_FEE);
  EXPECT_EQ(estimate.totalTavi, kTvo + TAVRO_MIN_FEE);

  // send resolves to the ids of what it submitted; a single payment gives one id of 64 characters.
  std::vector<std::string> ids = wallet.run(wallet.engine().send(destination, kTvo));
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0].size(), 64u);
  // Once send returns the in-flight guard is free again, and the payment is the first local
  // activity entry: outgoing, from the wallet's own address, for the sent amount only.
  EXPECT_FALSE(wallet.state().txInFlight);
  std::vector<ActivityEntry> activity = wallet.engine().readLocalActivity();
  ASSERT_FALSE(activity.empty());
  EXPECT_EQ(activity[0].id, ids[0]);
  EXPECT_EQ(activity[0].type, "outgoing");
  EXPECT_EQ(activity[0].direction, "out");
  EXPECT_EQ(activity[0].amountTavi, kTvo);
  EXPECT_EQ(activity[0].fromAddress, wallet.address());

  awaitCoinCount(wallet, 1);  // the change
  EXPECT_EQ(wallet.coins()[0].amount, 2 * kTvo - TAVRO_MIN_FEE);
  EXPECT_EQ(wallet.balanceOf(destination), kTvo);

  // The change coin can pay at most its value less one more minimum fee. With 2 kTvo -
  // TAVRO_MIN_FEE held that is 2 kTvo - 2 TAVRO_MIN_FEE, and one tavi more cannot also cover the
  // fee.
  const sdk::Tavi rest = 2 * kTvo - 2 * TAVRO_MIN_FEE;
  EXPECT_EQ(failureOf(wallet, wallet.engine().send(destination, rest + 1)), "Amount + network fee exceeds your balance.");
  wallet.run(wallet.engine().send(destination, rest));
  awaitCoinCount(wallet, 0);  // no change output
  EXPECT_EQ(wallet.balanceOf(destination), kTvo + rest);
}

TEST(SendDevnet, AFeeAboveTheConfirmedOneIsRefusedThenPaidAtTheFreshQuote) {
  DevnetWallet wallet;
  const std::string destination = otherDevnetAddress();
  wallet.fund(3, kTvo);
  awaitCoinCount(wallet, 3);
  // The mass fee of this chain never exceeds the minimum, so a fee that
  // rose since the quote shows as a confirmed fee below today's.
  const FeeEstimate quote = wallet.run(wallet.engine().estimate(destination, kTvo, 5000));
  // The fourth argument is the fee the user confirmed. One tavi under the quote of TAVRO_MIN_FEE +
  // 5000 is refused, and the message prints both values in TVO.
  EXPECT_EQ(failureOf(wallet, wallet.engine().send(destination, kTvo, 5000, quote.feeTavi - 1)),
            "The network fee is now 0.30005 TVO, more than the 0.30004999 TVO you confirmed. Check the new fee and "
            "confirm again.");
  // The refusal comes before anything is recorded or submitted: no activity, no lost submission,
  // and the guard is released.
  EXPECT_TRUE(wallet.engine().readLocalActivity().empty());
  EXPECT_TRUE(wallet.engine().submissions().lost().empty());
  EXPECT_FALSE(wallet.state().txInFlight);

  const FeeEstimate fresh = wallet.run(wallet.engine().estimate(destination, kTvo, 5000));
  EXPECT_EQ(fresh.feeTavi, TAVRO_MIN_FEE + 5000);
  // Confirming exactly the fresh fee is accepted; the cap is not exceeded when the fee equals it.
  ASSERT_EQ(wallet.run(wallet.engine().send(destination, kTvo, 5000, fresh.feeTavi)).size(), 1u);
  EXPECT_TRUE(wallet.pump([&] { return wallet.balanceOf(destination) == kTvo; }, 30s));
}

// 80 coins of kTvo cannot cover 80.5 kTvo, so the balance message comes first. An 81st coin makes
// the amount reachable only with 81 inputs, which send and estimate both refuse with the same
// text.
TEST(SendDevnet, EightyAndEightyOneCoinMessages) {
  DevnetWallet wallet;
  const std::string destination = otherDevnetAddress();
  wallet.fund(80, kTvo);
  EXPECT_EQ(failureOf(wallet, wallet.engine().send(destination, 80 * kTvo + kTvo / 2)),
            "Amount exceeds your spendable balance.");
  wallet.fund(1, kTvo);
  EXPECT_EQ(failureOf(wallet, wallet.engine().send(destination, 80 * kTvo + kTvo / 2)),
            "This amount needs more than 80 UTXOs in one transaction. Consolidate your funds first, then send.");
  EXPECT_EQ(failureOf(wallet, wallet.engine().estimate(destination, 80 * kTvo + kTvo / 2)),
            "This amount needs more than 80 UTXOs in one transaction. Consolidate your funds first, then send.");
  // Neither refusal holds the guard or writes activity.
  EXPECT_FALSE(wallet.state().txInFlight);
  EXPECT_TRUE(wallet.engine().readLocalActivity().empty());
}

TEST(SendDevnet, RefusesBadDestinationAndASecondSendWhileOneRuns) {
  DevnetWallet wallet;
  const std::string destination = otherDevnetAddress();
  wallet.fund(2, kTvo);

  // The same fixed key as a mainnet address fails the devnet wallet's address check before any
  // coin is chosen.
  const std::string mainnetAddress =
      sdk::PrivateKey("1111111111111111111111111111111111111111111111111111111111111111").toAddress("mainnet").toString();
  EXPECT_EQ(failureOf(wallet, wallet.engine().send(mainnetAddress, kTvo)), "Invalid destination address.");

  // The first send holds the guard from its first wait on, so the second,
  // started right after it, is refused.
  const auto& executor = wallet.engine().executor();
  // use_future captures each coroutine's result or exception in a std::future; both are spawned
  // before the executor runs either.
  std::future<std::vector<std::string>> first =
      boost::asio::co_spawn(executor, wallet.engine().send(destination, kTvo), boost::asio::use_future);
  std::future<std::vector<std::string>> second =
      boost::asio::co_spawn(executor, wallet.engine().send(destination, kTvo), boost::asio::use_future);
  // The futures are polled with a zero wait because pump is what runs the coroutines; blocking on
  // them would stop the executor.
  ASSERT_TRUE(wallet.pump([&] {
    return first.wait_for(0s) == std::future_status::ready && second.wait_for(0s) == std::future_status::ready;
  }));
  try {
    second.get();
    ADD_FAILURE() << "the second send was not refused";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Another transaction is already in progress. Please wait.");
  }
  // The refused second send does not disturb the first: it completes, releases the guard and
  // leaves exactly one activity entry.
  EXPECT_EQ(first.get().size(), 1u);
  EXPECT_FALSE(wallet.state().txInFlight);
  EXPECT_EQ(wallet.engine().readLocalActivity().size(), 1u);
}

TEST(SendDevnet, SigningWithAWrongKeyFailsInTheSignStage) {
  DevnetWallet wallet;
  wallet.fund(2, kTvo);
  SigningKeyMap wrong;
  // The map pairs the wallet's address with an unrelated key, so the coins' scripts cannot be
  // satisfied by the signature.
  wrong.insert(wallet.address(), sdk::PrivateKey("3333333333333333333333333333333333333333333333333333333333333333"));
  std::vector<sdk::PaymentOutput> payment{{otherDevnetAddress(), kTvo}};
  std::string failure;
  try {
    // buildSignedTransaction is called directly, outside the engine, so nothing can reach the
    // node.
    buildSignedTransaction(wallet.coins(), wallet.address(), payment, wrong.keys(), 0, "devnet");
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // rfind from position 0 returns 0 only when the text starts with the sign stage tag.
  EXPECT_EQ(failure.rfind("[sign] ", 0), 0u) << failure;
  // The two funded coins are still listed, since the failed build submitted nothing.
  EXPECT_EQ(wallet.coins().size(), 2u);
}

TEST(SendDevnet, NodeFaultsLeaveNothingRecordedAndNoFundsLost) {
  DevnetWallet wallet;
  const std::string destination = otherDevnetAddress();
  wallet.fund(2, kTvo);

  // The reject fault refuses every submission for 60 s with the given text, which send passes on
  // tagged with the submit stage.
  wallet.fault({{"mode", "reject"}, {"durationMs", 60000}, {"text", "mempool is full"}});
  EXPECT_EQ(failureOf(wallet, wallet.engine().send(destination, kTvo)), "[submit] mempool is full");
  EXPECT_FALSE(wallet.state().txInFlight);

  wallet.fault({{"mode", "clear"}});
  // The earlier fault is cleared first, then the connection drops for 1.5 s; any failure text is
  // accepted for a dropped submit.
  wallet.fault({{"mode", "drop"}, {"durationMs", 1500}});
  std::string dropped = failureOf(wallet, wallet.engine().send(destination, kTvo));
  EXPECT_NE(dropped, "(no failure)");
  EXPECT_FALSE(wallet.state().txInFlight);

  EXPECT_TRUE(wallet.engine().readLocalActivity().empty());
  // The coins and balances are read only after the engine is connected again, and both funded
  // coins must still be there.
  ASSERT_TRUE(wallet.pump([&] { return wallet.state().conn == ConnectionState::Connected; }, 30s));
  EXPECT_EQ(wallet.coins().size(), 2u);
  EXPECT_EQ(wallet.balanceOf(destination), 0u);
}

}  // namespace
}  // namespace tavro::engine::testing
