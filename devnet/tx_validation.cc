/*
 * Decides whether a submitted transaction may enter the mempool, throwing an Error whose text
 * names the first rule broken. Checks that need only the transaction run first; then each input is
 * resolved against the mempool's spends and the UTXO set, followed by amounts, mass, fee, the
 * shared relay rules and signatures. On success the transaction comes back with the UTXO set's
 * coins attached to its inputs, together with its id, fee and mass. Nothing passed in is modified;
 * callers supply the current UTXO set, mempool spends and virtual DAA score.
 */
#include "devnet/tx_validation.h"

#include <unordered_set>

#include "devnet/coinbase.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/mass.h"
#include "sdk/relay_rules.h"
#include "sdk/signing.h"

namespace tavro::devnet {
namespace {

std::string outpointText(const sdk::Outpoint& outpoint) {
  return sdk::toHex(outpoint.transactionId) + ":" + std::to_string(outpoint.index);
}

// Refuses on the transaction alone, so malformed input costs no lookups in the UTXO set or
// mempool.
void checkShape(const sdk::Transaction& tx) {
  if (isCoinbaseTransaction(tx)) throw Error("coinbase transactions cannot be submitted");
  if (tx.inputs.empty()) throw Error("transaction has no inputs");
  if (tx.outputs.empty()) throw Error("transaction has no outputs");
  for (size_t i = 0; i < tx.outputs.size(); ++i) {
    if (tx.outputs[i].value == 0) throw Error("output " + std::to_string(i) + " has value 0");
  }
  if (tx.gas != 0) throw Error("gas must be 0");
  // Payload limits depend on the subnetwork: native transfers allow none, the two inference
  // subnetworks allow up to kMaxAiPayloadBytes, and any other id is refused outright.
  if (tx.subnetworkId == sdk::kNativeSubnetworkId) {
    if (!tx.payload.empty()) {
      throw Error("payload of " + std::to_string(tx.payload.size()) +
                  " bytes is too large for the native subnetwork (maximum 0)");
    }
  } else if (tx.subnetworkId == sdk::kAiRequestSubnetworkId ||
             tx.subnetworkId == sdk::kAiResponseSubnetworkId) {
    if (tx.payload.size() > kMaxAiPayloadBytes) {
      throw Error("payload of " + std::to_string(tx.payload.size()) +
                  " bytes is too large for its subnetwork (maximum " +
                  std::to_string(kMaxAiPayloadBytes) + ")");
    }
  } else {
    throw Error("unknown subnetwork " + sdk::toHex(tx.subnetworkId));
  }
  // Without this set a repeated outpoint would pass each lookup below and have its amount counted
  // twice toward the inputs.
  std::unordered_set<sdk::Outpoint, OutpointHasher> seen;
  for (const auto& input : tx.inputs) {
    if (!seen.insert(input.previousOutpoint).second) {
      throw Error("input " + outpointText(input.previousOutpoint) + " is spent twice in the transaction");
    }
  }
}

}  // namespace

ValidatedTransaction validateTransaction(sdk::Transaction tx, const UtxoIndex& utxos,
                                         const MempoolSpends& mempoolSpends,
                                         uint64_t virtualDaaScore, const ValidationRules& rules) {
  checkShape(tx);

  sdk::Tavi totalIn = 0;
  for (auto& input : tx.inputs) {
    const sdk::Outpoint& outpoint = input.previousOutpoint;
    // Checked before the UTXO set, so a coin that a pending transaction already spends is reported
    // with that spender's id instead of as unknown.
    if (auto spender = mempoolSpends.find(outpoint); spender != mempoolSpends.end()) {
      throw Error("input " + outpointText(outpoint) + " is already spent by mempool transaction " +
                  sdk::toHex(spender->second));
    }
    const sdk::UtxoEntry* coin = utxos.find(outpoint);
    if (!coin) throw Error("input " + outpointText(outpoint) + " is unknown or already spent");
    // Age saturates at 0 when the coin's block DAA score is above the virtual score. A coinbase
    // coin at 500 with virtual score 1,200 has age 700, under the default maturity of 1,000, so it
    // is refused.
    uint64_t age = virtualDaaScore >= coin->blockDaaScore ? virtualDaaScore - coin->blockDaaScore : 0;
    if (coin->isCoinbase && age < rules.coinbaseMaturity) {
      throw Error("input " + outpointText(outpoint) + ": coinbase input is not mature (age " +
                  std::to_string(age) + " of " + std::to_string(rules.coinbaseMaturity) + " DAA)");
    }
    if (!coin->isCoinbase && age < rules.userTxMaturity) {
      throw Error("input " + outpointText(outpoint) + " is not mature: inputs need an age of " +
                  std::to_string(rules.userTxMaturity) + " DAA (age " + std::to_string(age) + ")");
    }
    // Replaces whatever coin the sender attached, so every later step that reads an input's coin
    // sees the UTXO set's copy.
    input.utxo = *coin;
    // A running total that gets smaller after adding means the sum wrapped around.
    if (totalIn + coin->amount < totalIn) throw Error("input amounts overflow");
    totalIn += coin->amount;
  }

  sdk::Tavi totalOut = 0;
  for (const auto& output : tx.outputs) {
    if (totalOut + output.value < totalOut) throw Error("output amounts overflow");
    totalOut += output.value;
  }
  // Guarantees the fee subtraction below cannot go negative.
  if (totalOut > totalIn) {
    throw Error("outputs of " + std::to_string(totalOut) + " tavi exceed inputs of " +
                std::to_string(totalIn) + " tavi");
  }

  uint64_t storage = sdk::storageMass(tx);
  if (storage > sdk::kMaxStandardMass) {
    throw Error("storage mass " + std::to_string(storage) + " exceeds the limit of " +
                std::to_string(sdk::kMaxStandardMass));
  }
  uint64_t compute = sdk::computeMass(tx);
  if (compute > sdk::kMaxStandardMass) {
    throw Error("transaction mass " + std::to_string(compute) + " exceeds the limit of " +
                std::to_string(sdk::kMaxStandardMass));
  }
  // The fee is judged against the larger of the two masses; storage 3,000 and compute 2,000 give a
  // mass of 3,000.
  uint64_t mass = std::max(storage, compute);

  sdk::Tavi fee = totalIn - totalOut;
  if (fee < sdk::kNetworkMinimumFee) {
    throw Error("fee of " + std::to_string(fee) + " tavi is below the network minimum of " +
                std::to_string(sdk::kNetworkMinimumFee) + " tavi");
  }
  sdk::Tavi massFee = mass * sdk::kFeePerMass;
  if (fee < massFee) {
    throw Error("fee of " + std::to_string(fee) + " tavi is below the mass fee of " +
                std::to_string(massFee) + " tavi");
  }

  // The shared relay rules catch what the clearer checks above do not name
  // (a public-key input must declare one signature operation, so that its
  // mass counts it).
  if (auto violation = sdk::relayRuleViolation(tx)) throw Error(*violation);

  // Signatures are checked last, after every cheaper rule has passed.
  if (auto fault = sdk::signatureFault(tx)) throw Error("invalid signature: " + *fault);

  ValidatedTransaction result;
  // The id is taken before the transaction is moved into the result.
  result.id = sdk::transactionId(tx);
  result.fee = fee;
  result.mass = mass;
  result.tx = std::move(tx);
  return result;
}

}  // namespace tavro::devnet
