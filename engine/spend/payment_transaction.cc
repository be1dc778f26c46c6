/*
 * Builds payment transactions from a wallet's coins. Only the first MAX_TX_INPUTS coins become
 * inputs, every sum of amounts is overflow-checked, and the fee is measured on a draft that sends
 * the whole surplus to change. buildSignedTransaction prices that draft, checks the fee against
 * the caller's cap and the surplus, rebuilds with the fee taken from change, then signs and
 * refuses a result with any unsigned input; estimatePayment drafts and prices one payment without
 * signing.
 */
#include "engine/spend/payment_transaction.h"

#include <algorithm>

#include "engine/spend/transaction_stage.h"
#include "engine/support/amount_text.h"
#include "engine/support/messages.h"
#include "sdk/error.h"
#include "sdk/mass.h"
#include "sdk/signing.h"

namespace tavro::engine {
namespace {

// Every sum of amounts is checked: one that does not fit is refused, never
// wrapped into a small number.
sdk::Tavi addChecked(sdk::Tavi a, sdk::Tavi b) {
  sdk::Tavi sum = 0;
  // __builtin_add_overflow (GCC and Clang) stores the wrapped sum and returns true when the
  // addition overflowed.
  if (__builtin_add_overflow(a, b, &sum)) throw EngineError(kAmountOverflow);
  return sum;
}

sdk::Tavi sumOf(std::span<const sdk::UtxoEntry> coins) {
  sdk::Tavi sum = 0;
  for (const sdk::UtxoEntry& coin : coins) sum = addChecked(sum, coin.amount);
  return sum;
}

sdk::Tavi sumOf(std::span<const sdk::PaymentOutput> outputs) {
  sdk::Tavi sum = 0;
  for (const sdk::PaymentOutput& output : outputs) sum = addChecked(sum, output.amount);
  return sum;
}

// The mass fee (none counts as 0) raised to the network minimum, plus the
// priority fee.
sdk::Tavi feeFor(std::string_view networkId, const sdk::Transaction& tx, sdk::Tavi priorityFee) {
  sdk::Tavi measured = sdk::calculateTransactionFee(networkId, tx).value_or(0);
  return addChecked(std::max(measured, TAVRO_MIN_FEE), priorityFee);
}

sdk::Transaction buildWithChange(std::span<const sdk::UtxoEntry> inputs, std::span<const sdk::PaymentOutput> outputs,
                                 const std::string& changeAddress, sdk::Tavi change) {
  std::vector<sdk::PaymentOutput> all(outputs.begin(), outputs.end());
  // Zero change adds no output; with no payments either there is nothing to build.
  if (change > 0) all.push_back({changeAddress, change});
  if (all.empty()) throw EngineError(kNothingToSend);
  return sdk::createTransaction(inputs, all, 0);
}

}  // namespace

std::span<const sdk::UtxoEntry> transactionInputs(std::span<const sdk::UtxoEntry> coins) {
  // Coins past the first 80 are ignored in the order given, so the caller's ordering decides which
  // coins are spent.
  return coins.first(std::min(coins.size(), MAX_TX_INPUTS));
}

void checkWithinInputs(sdk::Tavi outSum, std::span<const sdk::UtxoEntry> coins) {
  // Only the first 80 coins count: 100 coins that hold enough in total but too little in their
  // first 80 get the consolidate advice, while 80 or fewer coins get the plain error.
  if (outSum <= sumOf(transactionInputs(coins))) return;
  if (coins.size() > MAX_TX_INPUTS) {
    throw EngineError(ErrorKind::InvalidInput, "This amount needs more than " + std::to_string(MAX_TX_INPUTS) +
                " UTXOs in one transaction. Consolidate your funds first, then send.");
  }
  throw EngineError(kAmountOverSpendable);
}

FeeEstimate estimatePayment(std::span<const sdk::UtxoEntry> coins, const std::string& changeAddress,
                            const std::string& destination, sdk::Tavi amount, sdk::Tavi priorityFee,
                            std::string_view networkId) {
  std::span<const sdk::UtxoEntry> inputs = transactionInputs(coins);
  checkWithinInputs(amount, coins);
  sdk::PaymentOutput payment{destination, amount};
  // Cannot go below zero because checkWithinInputs has passed.
  sdk::Transaction tx = buildWithChange(inputs, {&payment, 1}, changeAddress, sumOf(inputs) - amount);
  sdk::Tavi fee = feeFor(networkId, tx, priorityFee);
  return {fee, addChecked(amount, fee)};
}

sdk::Transaction buildSignedTransaction(std::span<const sdk::UtxoEntry> coins, const std::string& changeAddress,
                                        std::span<const sdk::PaymentOutput> outputs,
                                        std::span<const sdk::PrivateKey> keys, sdk::Tavi priorityFee,
                                        std::string_view networkId, std::optional<sdk::Tavi> feeCap) {
  std::span<const sdk::UtxoEntry> inputs = transactionInputs(coins);
  const sdk::Tavi inSum = sumOf(inputs);
  const sdk::Tavi outSum = sumOf(outputs);
  checkWithinInputs(outSum, coins);

  sdk::Transaction unpriced =
      stageSync("build", [&] { return buildWithChange(inputs, outputs, changeAddress, inSum - outSum); });
  const sdk::Tavi fee = stageSync("fee", [&] { return feeFor(networkId, unpriced, priorityFee); });
  // The cap is checked before the balance, so a fee that rose past it is reported as such even
  // when the surplus could not pay it either.
  if (feeCap && fee > *feeCap) {
    throw EngineError(ErrorKind::FeeAboveCap, "The network fee is now " + formatTavi(fee) + " TVO, more than the " +
                                                  formatTavi(*feeCap) +
                                                  " TVO you confirmed. Check the new fee and confirm again.");
  }
  // Inputs of 1,000 and outputs of 900 leave 100: a fee of 150 is refused, while a fee of 100
  // leaves no change output. With no outputs the surplus is the whole balance.
  if (fee > inSum - outSum) {
    if (outputs.empty()) {
      throw EngineError(kBalanceBelowMinimumFee);
    }
    throw EngineError(kAmountPlusFeeOverBalance);
  }
  sdk::Transaction tx =
      stageSync("build", [&] { return buildWithChange(inputs, outputs, changeAddress, inSum - outSum - fee); });
  return stageSync("sign", [&] {
    sdk::Transaction signed_ = sdk::signTransaction(tx, keys, true);
    for (const sdk::TransactionInput& input : signed_.inputs) {
      // An input left with an empty signature script is reported as lacking a key, named by its
      // coin's address, or "?" when the input carries no coin.
      if (input.signatureScript.empty()) {
        throw EngineError(ErrorKind::Failed, "No signing key for the coin on " + (input.utxo ? input.utxo->address : std::string("?")) + ".");
      }
    }
    return signed_;
  });
}

}  // namespace tavro::engine
