// Building, pricing and signing the engine's own transactions: all of the
// given coins (at most MAX_TX_INPUTS of them) are spent; the outputs are the
// payments in order, then one change output when change is left; the fee is
// the SDK's mass fee, raised to TAVRO_MIN_FEE, plus the priority fee, and is
// paid implicitly (inputs − outputs − change). Pure: no engine, no node.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/create_transaction.h"
#include "sdk/keys.h"
#include "sdk/transaction.h"
#include "sdk/types.h"

namespace tavro::engine {

// Inputs per transaction: keeps every transaction within the standard mass.
inline constexpr size_t MAX_TX_INPUTS = 80;
// The lowest network fee the engine pays (0.3 TVO).
inline constexpr sdk::Tavi TAVRO_MIN_FEE = 30'000'000;

struct FeeEstimate {
  sdk::Tavi feeTavi = 0;    // network fee, priority fee included
  sdk::Tavi totalTavi = 0;  // amount + fee
};

// The first MAX_TX_INPUTS coins of a list, the ones a transaction spends.
std::span<const sdk::UtxoEntry> transactionInputs(std::span<const sdk::UtxoEntry> coins);

// Fails when `outSum` is above the sum of the first MAX_TX_INPUTS coins:
// "This amount needs more than 80 UTXOs in one transaction. Consolidate your
// funds first, then send." when more coins exist, else "Amount exceeds your
// spendable balance.".
void checkWithinInputs(sdk::Tavi outSum, std::span<const sdk::UtxoEntry> coins);

// The mass fee of the transaction that spends the first MAX_TX_INPUTS coins
// into (destination, amount) and the change, raised to TAVRO_MIN_FEE, plus
// `priorityFee`. Does not check that amount + fee fit within the inputs.
// SDK failures pass through without a stage label; a fee or total that does
// not fit in 64 bits is refused (kAmountOverflow), as is every sum below.
FeeEstimate estimatePayment(std::span<const sdk::UtxoEntry> coins, const std::string& changeAddress,
                            const std::string& destination, sdk::Tavi amount, sdk::Tavi priorityFee,
                            std::string_view networkId);

// The signed transaction spending the first MAX_TX_INPUTS coins into
// `outputs` and the change to `changeAddress` (no outputs: a consolidation).
// Runs the stages "build", "fee", "build" and "sign" (see
// transaction_stage.h); failures outside a stage: the amount checks above,
// "Amount + network fee exceeds your balance." and, without payment
// outputs, "Your total balance is below the minimum network fee, so there is
// nothing to consolidate.". With a `feeCap` (the fee the user confirmed), a
// fee above it is refused first, with kind fee_above_cap and a message that
// names the new fee. Every input must be signed by one of `keys`, each
// signature verified, or the "sign" stage fails.
sdk::Transaction buildSignedTransaction(std::span<const sdk::UtxoEntry> coins, const std::string& changeAddress,
                                        std::span<const sdk::PaymentOutput> outputs,
                                        std::span<const sdk::PrivateKey> keys, sdk::Tavi priorityFee,
                                        std::string_view networkId, std::optional<sdk::Tavi> feeCap = std::nullopt);

}  // namespace tavro::engine
