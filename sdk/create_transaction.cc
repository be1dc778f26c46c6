/*
 * Turns chosen coins and payment requests into an unsigned transaction, with one input per coin
 * (the coin attached) and one output per payment, kept in the given order. Both running sums are
 * guarded against 64-bit overflow. The outputs plus the priority fee must not exceed the inputs,
 * and what remains is the fee.
 */
#include "sdk/create_transaction.h"

#include <cstdint>
#include <string>

#include "sdk/error.h"
#include "sdk/script.h"

namespace tavro::sdk {
namespace {

// a + b, or a failure with `what` when the sum leaves 64 bits.
Tavi checkedAdd(Tavi a, Tavi b, const char* what) {
  // Testing b > max − a cannot itself wrap: with a = UINT64_MAX − 5, b = 6 throws and b = 5 gives
  // UINT64_MAX.
  if (b > UINT64_MAX - a) throw Error(std::string(what) + " exceed the largest amount");
  return a + b;
}

}  // namespace

Transaction createTransaction(std::span<const UtxoEntry> entries, std::span<const PaymentOutput> outputs,
                              Tavi priorityFee) {
  if (entries.empty()) throw Error("No inputs to spend.");
  if (outputs.empty()) throw Error("No outputs to pay.");

  Transaction tx;
  Tavi inputSum = 0;
  tx.inputs.reserve(entries.size());
  for (const UtxoEntry& entry : entries) {
    inputSum = checkedAdd(inputSum, entry.amount, "Inputs");
    TransactionInput& in = tx.inputs.emplace_back();
    in.previousOutpoint = entry.outpoint;
    in.sequence = 0;
    in.sigOpCount = 1;
    in.utxo = entry;
  }

  Tavi outputSum = 0;
  tx.outputs.reserve(outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) {
    const PaymentOutput& out = outputs[i];
    if (out.amount == 0) throw Error("Output " + std::to_string(i) + " has an amount of 0.");
    outputSum = checkedAdd(outputSum, out.amount, "Outputs");
    tx.outputs.push_back({out.amount, payToAddressScript(out.address)});
  }

  // Equal sums pass, leaving a fee of exactly priorityFee.
  if (checkedAdd(outputSum, priorityFee, "Outputs and priority fee") > inputSum) {
    throw Error("Outputs and priority fee (" + std::to_string(outputSum) + " + " + std::to_string(priorityFee) +
                " tavi) exceed the inputs (" + std::to_string(inputSum) + " tavi).");
  }
  return tx;
}

}  // namespace tavro::sdk
