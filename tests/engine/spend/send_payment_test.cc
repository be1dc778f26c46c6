// Building, pricing and signing payments and consolidation transactions
// with the real SDK builder and signer.
#include <gtest/gtest.h>

#include "engine/engine_test_support.h"
#include "engine/spend/payment_transaction.h"
#include "sdk/error.h"
#include "sdk/relay_rules.h"
#include "sdk/script.h"
#include "sdk/signing.h"

namespace tavro::engine {
namespace {

using testing::failureOf;

constexpr sdk::Tavi kTvo = 100'000'000;
constexpr char kNetwork[] = "devnet";

struct Coins {
  sdk::PrivateKey key{"1111111111111111111111111111111111111111111111111111111111111111"};
  std::string address = key.toAddress(kNetwork).toString();
  std::string destination =
      sdk::PrivateKey("2222222222222222222222222222222222222222222222222222222222222222").toAddress(kNetwork).toString();

  std::vector<sdk::UtxoEntry> of(size_t count, sdk::Tavi amount) const {
    std::vector<sdk::UtxoEntry> coins(count);
    for (size_t i = 0; i < count; ++i) {
      coins[i].address = address;
      coins[i].outpoint.transactionId.fill(static_cast<uint8_t>(i % 251));
      coins[i].outpoint.index = static_cast<uint32_t>(i);
      coins[i].amount = amount;
      coins[i].scriptPublicKey = sdk::payToAddressScript(address);
    }
    return coins;
  }
  sdk::Transaction pay(const std::vector<sdk::UtxoEntry>& coins, sdk::Tavi amount, sdk::Tavi priorityFee = 0) const {
    std::vector<sdk::PaymentOutput> outputs{{destination, amount}};
    return buildSignedTransaction(coins, address, outputs, {&key, 1}, priorityFee, kNetwork);
  }
};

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
  EXPECT_EQ(failureOf([&] { c.pay(c.of(81, kTvo), 80 * kTvo + kTvo / 2); }), tooMany);
  EXPECT_EQ(failureOf([&] { c.pay(c.of(80, kTvo), 80 * kTvo + kTvo / 2); }), "Amount exceeds your spendable balance.");
  EXPECT_EQ(failureOf([&] { estimatePayment(c.of(81, kTvo), c.address, c.destination, 81 * kTvo, 0, kNetwork); }),
            tooMany);
}

TEST(SendPayment, PaysChangeBackAndTheMinimumFee) {
  Coins c;
  sdk::Transaction tx = c.pay(c.of(3, kTvo), kTvo);
  ASSERT_EQ(tx.outputs.size(), 2u);
  EXPECT_EQ(tx.outputs[0].value, kTvo);
  EXPECT_EQ(tx.outputs[0].scriptPublicKey, sdk::payToAddressScript(c.destination));
  EXPECT_EQ(tx.outputs[1].scriptPublicKey, sdk::payToAddressScript(c.address));
  EXPECT_EQ(feeOf(tx), TAVRO_MIN_FEE);  // the mass fee is far below 0.3 TVO
  EXPECT_TRUE(sdk::verifyTransactionSignatures(tx));
  EXPECT_EQ(sdk::relayRuleViolation(tx), std::nullopt);
}

TEST(SendPayment, PriorityFeeIsAddedOnTopOfTheMinimum) {
  Coins c;
  EXPECT_EQ(feeOf(c.pay(c.of(3, kTvo), kTvo, 12345)), TAVRO_MIN_FEE + 12345);
  FeeEstimate estimate = estimatePayment(c.of(3, kTvo), c.address, c.destination, kTvo, 12345, kNetwork);
  EXPECT_EQ(estimate.feeTavi, TAVRO_MIN_FEE + 12345);
  EXPECT_EQ(estimate.totalTavi, kTvo + TAVRO_MIN_FEE + 12345);
}

TEST(SendPayment, AllButTheFeeLeavesNoChangeAndOneTaviMoreFails) {
  Coins c;
  sdk::Transaction tx = c.pay(c.of(3, kTvo), 3 * kTvo - TAVRO_MIN_FEE);
  ASSERT_EQ(tx.outputs.size(), 1u);
  EXPECT_EQ(tx.outputs[0].value, 3 * kTvo - TAVRO_MIN_FEE);
  EXPECT_EQ(failureOf([&] { c.pay(c.of(3, kTvo), 3 * kTvo - TAVRO_MIN_FEE + 1); }),
            "Amount + network fee exceeds your balance.");
  // The estimate does not check that the fee fits.
  EXPECT_EQ(estimatePayment(c.of(3, kTvo), c.address, c.destination, 3 * kTvo, 0, kNetwork).totalTavi,
            3 * kTvo + TAVRO_MIN_FEE);
}

TEST(SendPayment, ConsolidationSendsTheWholeValueLessTheFeeToItself) {
  Coins c;
  sdk::Transaction tx = buildSignedTransaction(c.of(80, kTvo), c.address, {}, {&c.key, 1}, 0, kNetwork);
  ASSERT_EQ(tx.inputs.size(), 80u);
  ASSERT_EQ(tx.outputs.size(), 1u);
  EXPECT_EQ(tx.outputs[0].value, 80 * kTvo - TAVRO_MIN_FEE);
  EXPECT_EQ(sdk::relayRuleViolation(tx), std::nullopt);
  // Only the first 80 of a longer list are spent.
  EXPECT_EQ(buildSignedTransaction(c.of(100, kTvo), c.address, {}, {&c.key, 1}, 0, kNetwork).inputs.size(), 80u);
}

TEST(SendPayment, ConsolidationFailures) {
  Coins c;
  EXPECT_EQ(failureOf([&] { buildSignedTransaction(c.of(2, 10'000'000), c.address, {}, {&c.key, 1}, 0, kNetwork); }),
            "Your total balance is below the minimum network fee, so there is nothing to consolidate.");
  EXPECT_EQ(failureOf([&] { buildSignedTransaction(c.of(2, 0), c.address, {}, {&c.key, 1}, 0, kNetwork); }),
            "[build] Nothing to send.");
}

TEST(SendPayment, SigningWithoutTheCoinsKeyFailsInTheSignStage) {
  Coins c;
  sdk::PrivateKey stranger("3333333333333333333333333333333333333333333333333333333333333333");
  std::vector<sdk::PaymentOutput> outputs{{c.destination, kTvo}};
  std::string failure =
      failureOf([&] { buildSignedTransaction(c.of(3, kTvo), c.address, outputs, {&stranger, 1}, 0, kNetwork); });
  EXPECT_EQ(failure.rfind("[sign] ", 0), 0u) << failure;
}

TEST(SendPayment, BuilderFailuresCarryTheBuildStage) {
  Coins c;
  std::vector<sdk::PaymentOutput> outputs{{"not an address", kTvo}};
  std::string failure =
      failureOf([&] { buildSignedTransaction(c.of(3, kTvo), c.address, outputs, {&c.key, 1}, 0, kNetwork); });
  EXPECT_EQ(failure.rfind("[build] ", 0), 0u) << failure;
}

}  // namespace
}  // namespace tavro::engine
