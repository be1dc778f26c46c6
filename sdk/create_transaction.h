// Building an unsigned payment transaction from chosen coins.
#pragma once

#include <span>
#include <string>

#include "sdk/transaction.h"
#include "sdk/types.h"

namespace tavro::sdk {

struct PaymentOutput {
  std::string address;
  Tavi amount = 0;
};

// An unsigned transaction spending exactly `entries` into exactly `outputs`,
// both in the given order: no change output, no payload, the native
// subnetwork, version 0, lock time 0, gas 0; every input has sequence 0,
// sigOpCount 1 and its coin attached. The fee is what the inputs leave over;
// `priorityFee` is the least that must be left (0: no requirement).
// The caller limits the number of entries (the engine gives at most 80, which
// keeps the mass standard). Throws tavro::Error on no entries, no outputs,
// an output address that is not a Schnorr public-key address, an amount of 0,
// or outputs plus the priority fee exceeding the inputs.
Transaction createTransaction(std::span<const UtxoEntry> entries, std::span<const PaymentOutput> outputs,
                              Tavi priorityFee);

}  // namespace tavro::sdk
