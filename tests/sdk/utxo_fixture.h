// Coins for wallet tests: an entry whose outpoint id is `id` repeated.
#pragma once

#include <string>

#include "sdk/types.h"

namespace tavro::sdk::testing {

inline UtxoEntry coinAt(const std::string& address, uint8_t id, Tavi amount, DaaScore blockDaa,
                        bool coinbase) {
  UtxoEntry e;
  e.address = address;
  e.outpoint.transactionId.fill(id);
  e.amount = amount;
  e.blockDaaScore = blockDaa;
  e.isCoinbase = coinbase;
  return e;
}

}  // namespace tavro::sdk::testing
