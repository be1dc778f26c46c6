// Building, pricing and signing payments and consolidation transactions
// with the real SDK builder and signer.
#include <gtest/gtest.h>

#include <limits>

#include "engine/engine_test_support.h"
#include "engine/spend/payment_transaction.h"
#include "engine/support/messages.h"
#include "sdk/error.h"
#include "sdk/relay_rules.h"
#include "sdk/script.h"
#include "sdk/signing.h"

namespace tavro::engine {
namespace {

using testing::failureOf;

// Tavi per TVO; amounts below are written as multiples of it.
constexpr sdk::Tavi kTvo = 100'000'000;
constexpr char kNetwork[] = "devnet";

// Coins of one fixed key's devnet address that pay a second key's address, signed with the first
// key.
struct Coins {
  sdk::PrivateKey key{"1111111111111111111111111111111111111111111111111111111111111111"};
  std::string address = key.toAddress(kNetwork).toString();
  std::string destination =
      sdk::PrivateKey("2222222222222222222222222222222222222222222222222222222222222222").toAddress(kNetwork).toString();

  std::vector<sdk::UtxoEntry> of(size_t count, sdk::Tavi amount) const {
    std::vector<sdk::UtxoEntry> coins(count);
    for (size_t i = 0; i < count; ++i) {
      coins[i].address = address;
      // The index i alone keeps outpoints distinct; the fill byte is kept in range by taking i mod
      // 251.
      coins[i].outpoint.transactionId.fill(static_cast<uint8_t>(i % 251));
      coins[i].outpoint.index = static_cast<uint32_t>(i);
      coins[i].amount = amount;
      coins[i].scriptPublicKey = sdk::payToAddressScript(address);
    }
    return coins;
  }
  sdk::Transaction pay(const std::vector<sdk::UtxoEntry>& coins, sdk::Tavi amount, sdk::Tavi priorityFee = 0) const {
    std::vector<sdk::PaymentOutput> outputs{{destination, amount}};
    // The key goes in as a one-element span of signing keys; priorityFee defaults to none.
    return buildSignedTransaction(coins, address, outputs, {&key, 1}, priorityFee, kNetwork);
  }
};

// The fee is the inputs' total less the outputs' total, read from the utxo each input carries, so
// every input must have it set.
sdk::Tavi feeOf(const sdk::Transaction& tx) {
  sdk::Tavi in = 0, out = 0;
  for (const auto& input : tx.inputs) in += input.utxo->amount;
  for (const auto& output : tx.outputs) out += output.value;
  return in - out;
}

TEST(SendPayment, AmountBeyondTheEightyLargestCoins) {
  Coins c;
  const std::string tooMany =
      "This amount needs more than 80 UTXOs in one transaction. Consolidate your funds first, then send.";
  // With 81 coins of kTvo, 80.5 kTvo needs 81 inputs, which is over the limit of 80. With only 80
  // coins, the total itself falls short and the balance message is given instead.
  EXPECT_EQ(failureOf([&] { c.pay(c.of(81, kTvo), 80 * kTvo + kTvo / 2); }), tooMany);
  EXPECT_EQ(failureOf([&] { c.pay(c.of(80, kTvo), 80 * kTvo + kTvo / 2); }), "Amount exceeds your spendable balance.");
  // estimatePayment applies the same input count check before it prices anything.
  EXPECT_EQ(failureOf([&] { estimatePayment(c.of(81, kTvo), c.address, c.destination, 81 * kTvo, 0, kNetwork); }),
            tooMany);
}

TEST(SendPayment, PaysChangeBackAndTheMinimumFee) {
  Coins c;
  // Three coins pay kTvo: the payment is the first output and the change back to the own address
  // the second.
  sdk::Transaction tx = c.pay(c.of(3, kTvo), kTvo);
  ASSERT_EQ(tx.outputs.size(), 2u);
  EXPECT_EQ(tx.outputs[0].value, kTvo);
  EXPECT_EQ(tx.outputs[0].scriptPublicKey, sdk::payToAddressScript(c.destination));
  EXPECT_EQ(tx.outputs[1].scriptPublicKey, sdk::payToAddressScript(c.address));
  EXPECT_EQ(feeOf(tx), TAVRO_MIN_FEE);  // the mass fee is far below 0.3 TVO
  EXPECT_TRUE(sdk::verifyTransactionSignatures(tx));
  // nullopt means the signed transaction breaks no relay rule.
  EXPECT_EQ(sdk::relayRuleViolation(tx), std::nullopt);
}

TEST(SendPayment, PriorityFeeIsAddedOnTopOfTheMinimum) {
  Coins c;
  // The priority fee adds to the minimum in the built transaction and in the quote alike, and the
  // quote's total is amount plus fee.
  EXPECT_EQ(feeOf(c.pay(c.of(3, kTvo), kTvo, 12345)), TAVRO_MIN_FEE + 12345);
  FeeEstimate estimate = estimatePayment(c.of(3, kTvo), c.address, c.destination, kTvo, 12345, kNetwork);
  EXPECT_EQ(estimate.feeTavi, TAVRO_MIN_FEE + 12345);
  EXPECT_EQ(estimate.totalTavi, kTvo + TAVRO_MIN_FEE + 12345);
}

TEST(SendPayment, AllButTheFeeLeavesNoChangeAndOneTaviMoreFails) {
  Coins c;
  // 3 kTvo - TAVRO_MIN_FEE with 3 kTvo held leaves nothing over, so no change output is added.
  sdk::Transaction tx = c.pay(c.of(3, kTvo), 3 * kTvo - TAVRO_MIN_FEE);
  ASSERT_EQ(tx.outputs.size(), 1u);
  EXPECT_EQ(tx.outputs[0].value, 3 * kTvo - TAVRO_MIN_FEE);
  EXPECT_EQ(failureOf([&] { c.pay(c.of(3, kTvo), 3 * kTvo - TAVRO_MIN_FEE + 1); }),
            "Amount + network fee exceeds your balance.");
  // The estimate does not check that the fee fits.
  EXPECT_EQ(estimatePayment(c.of(3, kTvo), c.address, c.destination, 3 * kTvo, 0, kNetwork).totalTavi,
            3 * kTvo + TAVRO_MIN_FEE);
}

// The kind of `operation`'s failure; Failed when it does not fail.
ErrorKind failureKindOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const std::exception& failure) {
    // kindOf classifies the caught exception into an ErrorKind.
    return kindOf(failure);
  }
  return ErrorKind::Failed;
}

TEST(SendPayment, TheConfirmedFeeIsACap) {
  Coins c;
  const std::vector<sdk::UtxoEntry> coins = c.of(3, kTvo);
  const std::vector<sdk::PaymentOutput> payment{{c.destination, kTvo}};
  auto payCapped = [&](sdk::Tavi priorityFee, sdk::Tavi cap) {
    // The last argument is the confirmed fee. The build goes on when its computed fee is at most
    // that cap and refuses when it is above.
    return buildSignedTransaction(coins, c.address, payment, {&c.key, 1}, priorityFee, kNetwork, cap);
  };
  EXPECT_EQ(feeOf(payCapped(0, TAVRO_MIN_FEE)), TAVRO_MIN_FEE);
  EXPECT_EQ(feeOf(payCapped(5000, TAVRO_MIN_FEE + 5000)), TAVRO_MIN_FEE + 5000);
  EXPECT_EQ(feeOf(payCapped(0, 10 * kTvo)), TAVRO_MIN_FEE);  // a cap is not a target

  struct Refusal {
    sdk::Tavi priorityFee;
    sdk::Tavi cap;
    const char* message;
  };
  // Each cap is at least one tavi under the computed fee, e.g. TAVRO_MIN_FEE + 4999 against
  // TAVRO_MIN_FEE + 5000, and the message prints both in TVO.
  const Refusal refusals[] = {
      {0, 0, "The network fee is now 0.3 TVO, more than the 0 TVO you confirmed. Check the new fee and confirm again."},
      {0, TAVRO_MIN_FEE - 1,
       "The network fee is now 0.3 TVO, more than the 0.29999999 TVO you confirmed. Check the new fee and confirm "
       "again."},
      {5000, TAVRO_MIN_FEE + 4999,
       "The network fee is now 0.30005 TVO, more than the 0.30004999 TVO you confirmed. Check the new fee and "
       "confirm again."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.cap);
    EXPECT_EQ(failureOf([&] { payCapped(r.priorityFee, r.cap); }), r.message);
    // Besides the text, the refusal must carry FeeAboveCap as its kind.
    EXPECT_EQ(failureKindOf([&] { payCapped(r.priorityFee, r.cap); }), ErrorKind::FeeAboveCap);
  }
}

TEST(SendPayment, SumsThatDoNotFitAreRefusedNeverWrapped) {
  Coins c;
  const sdk::Tavi max = std::numeric_limits<sdk::Tavi>::max();
  const std::string tooLarge = kAmountOverflow.text;
  // A priority fee that overflows the fee, an amount that overflows with
  // the fee, and coins (as a node could list them) whose sum overflows.
  EXPECT_EQ(failureOf([&] { estimatePayment(c.of(3, kTvo), c.address, c.destination, kTvo, max - 1, kNetwork); }),
            tooLarge);
  EXPECT_EQ(failureOf([&] { c.pay(c.of(3, kTvo), kTvo, max - 1); }), "[fee] " + tooLarge);  // raised in that stage
  // One coin of max against an amount of max - 10: adding the minimum fee to the amount does not
  // fit in a Tavi.
  EXPECT_EQ(failureOf([&] { estimatePayment(c.of(1, max), c.address, c.destination, max - 10, 0, kNetwork); }),
            tooLarge);
  // Two coins of max / 2 + 1 add up to one past max, so their sum cannot be formed.
  EXPECT_EQ(failureOf([&] { c.pay(c.of(2, max / 2 + 1), kTvo); }), tooLarge);
  // 21 million TVO of priority fee fits, is quoted, and cannot be paid.
  const sdk::Tavi huge = 21'000'000 * kTvo;
  // The quote's sum fits in a Tavi and is returned as is; only building the payment compares it
  // with the 3 kTvo held.
  EXPECT_EQ(estimatePayment(c.of(3, kTvo), c.address, c.destination, kTvo, huge, kNetwork).totalTavi,
            kTvo + TAVRO_MIN_FEE + huge);
  EXPECT_EQ(failureOf([&] { c.pay(c.of(3, kTvo), kTvo, huge); }), "Amount + network fee exceeds your balance.");
}

TEST(SendPayment, ConsolidationSendsTheWholeValueLessTheFeeToItself) {
  Coins c;
  // An empty output list makes a consolidation: every coin's value goes back to the own address
  // less the fee.
  sdk::Transaction tx = buildSignedTransaction(c.of(80, kTvo), c.address, {}, {&c.key, 1}, 0, kNetwork);
  ASSERT_EQ(tx.inputs.size(), 80u);
  ASSERT_EQ(tx.outputs.size(), 1u);
  // 80 kTvo in, one output of 80 kTvo - TAVRO_MIN_FEE, with the fee as the only difference.
  EXPECT_EQ(tx.outputs[0].value, 80 * kTvo - TAVRO_MIN_FEE);
  EXPECT_EQ(sdk::relayRuleViolation(tx), std::nullopt);
  // Only the first 80 of a longer list are spent.
  EXPECT_EQ(buildSignedTransaction(c.of(100, kTvo), c.address, {}, {&c.key, 1}, 0, kNetwork).inputs.size(), 80u);
}

TEST(SendPayment, ConsolidationFailures) {
  Coins c;
  // Two coins of 10'000'000 tavi total less than the minimum fee, which has its own untagged
  // message.
  EXPECT_EQ(failureOf([&] { buildSignedTransaction(c.of(2, 10'000'000), c.address, {}, {&c.key, 1}, 0, kNetwork); }),
            "Your total balance is below the minimum network fee, so there is nothing to consolidate.");
  // Coins worth nothing fail inside the builder instead, so the message carries the build stage
  // tag.
  EXPECT_EQ(failureOf([&] { buildSignedTransaction(c.of(2, 0), c.address, {}, {&c.key, 1}, 0, kNetwork); }),
            "[build] Nothing to send.");
}

TEST(SendPayment, SigningWithoutTheCoinsKeyFailsInTheSignStage) {
  Coins c;
  sdk::PrivateKey stranger("3333333333333333333333333333333333333333333333333333333333333333");
  std::vector<sdk::PaymentOutput> outputs{{c.destination, kTvo}};
  // The stranger's key cannot sign for coins of the Coins address, so the failure is tagged with
  // the sign stage.
  std::string failure =
      failureOf([&] { buildSignedTransaction(c.of(3, kTvo), c.address, outputs, {&stranger, 1}, 0, kNetwork); });
  EXPECT_EQ(failure.rfind("[sign] ", 0), 0u) << failure;
}

TEST(SendPayment, BuilderFailuresCarryTheBuildStage) {
  Coins c;
  std::vector<sdk::PaymentOutput> outputs{{"not an address", kTvo}};
  // An unparsable destination fails inside the builder, so the failure carries the build stage
  // tag.
  std::string failure =
      failureOf([&] { buildSignedTransaction(c.of(3, kTvo), c.address, outputs, {&c.key, 1}, 0, kNetwork); });
  EXPECT_EQ(failure.rfind("[build] ", 0), 0u) << failure;
}

}  // namespace
}  // namespace tavro::engine
