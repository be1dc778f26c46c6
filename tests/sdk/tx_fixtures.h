// Transactions shared by the transaction tests.
#pragma once

#include <vector>

#include "sdk/hex.h"
#include "sdk/keys.h"
#include "sdk/script.h"
#include "sdk/transaction.h"

namespace tavro::sdk::testing {

inline Hash32 filledHash(uint8_t byte) {
  Hash32 h;
  h.fill(byte);
  return h;
}

inline ScriptPublicKey vaultScript() { return {0, fromHex("6a0761697661756c74")}; }

// A transaction whose every field holds a distinct, multi-byte value, so a
// swapped, resized or reordered field changes its encoding. The expected
// bytes, id and signature hashes were computed independently of this code
// from the documented layout.
inline Transaction layoutVectorTransaction() {
  Transaction tx;
  tx.version = 0x0102;
  TransactionInput first;
  for (uint8_t i = 0; i < 32; ++i) first.previousOutpoint.transactionId[i] = i;
  first.previousOutpoint.index = 0x01020304;
  first.sequence = 0x0102030405060708;
  first.sigOpCount = 1;
  first.utxo = UtxoEntry{"", first.previousOutpoint, 500'000'000, payToPublicKeyScript(filledHash(0x22)), 0, false};
  TransactionInput second;
  second.previousOutpoint = {filledHash(0xff), 7};
  second.sequence = 0;
  second.sigOpCount = 2;
  second.utxo = UtxoEntry{"", second.previousOutpoint, 0x0a0b0c0d0e0f1011, {3, vaultScript().script}, 0, false};
  tx.inputs = {first, second};
  tx.outputs = {{100'000'000, payToPublicKeyScript(filledHash(0x11))},
                {0x1122334455667788, {0x0201, vaultScript().script}}};
  tx.lockTime = 5;
  tx.subnetworkId = kAiRequestSubnetworkId;
  tx.gas = 0x0909;
  tx.payload = fromHex("abcdef");
  return tx;
}

// A coin of `amount` locked to `key`, with a distinct outpoint per `n`.
inline UtxoEntry coinOf(const PrivateKey& key, Tavi amount, uint32_t n) {
  UtxoEntry e;
  e.address = key.toAddress("devnet").toString();
  e.outpoint = {filledHash(static_cast<uint8_t>(n)), n};
  e.amount = amount;
  e.scriptPublicKey = payToPublicKeyScript(key.xOnlyPublicKey());
  e.blockDaaScore = 1000 + n;
  return e;
}

// A test key from a small number (never zero).
inline PrivateKey testKey(uint8_t n) {
  std::array<uint8_t, 32> secret{};
  secret[31] = n;
  secret[0] = 0x5a;
  return PrivateKey(std::span<const uint8_t, 32>(secret));
}

}  // namespace tavro::sdk::testing
