/*
 * Computes a transaction's compute mass and storage mass in 128-bit arithmetic, clamps each to 64
 * bits and takes the larger as its mass. The fee is that mass times kFeePerMass, or nothing once
 * the mass passes kMaxStandardMass.
 */
#include "sdk/mass.h"

#include <algorithm>
#include <limits>
#include <string>

#include "sdk/error.h"
#include "sdk/network.h"
#include "sdk/script.h"

namespace tavro::sdk {
namespace {

using Wide = unsigned __int128;

uint64_t saturate(Wide v) {
  return v > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(v);
}

}  // namespace

uint64_t computeMass(const Transaction& tx) {
  Wide size = serializedSize(tx);
  Wide sigOps = 0;
  for (const TransactionInput& in : tx.inputs) {
    // An input with an empty signature script is counted as though it already carried one of
    // kSignatureScriptSize bytes.
    if (in.signatureScript.empty()) size += kSignatureScriptSize;
    sigOps += in.sigOpCount;
  }
  Wide scriptBytes = 0;
  for (const TransactionOutput& o : tx.outputs) scriptBytes += o.scriptPublicKey.script.size();
  return saturate(size * kMassPerTxByte + scriptBytes * kMassPerScriptPubKeyByte + sigOps * kMassPerSigOp);
}

uint64_t storageMass(const Transaction& tx) {
  Wide outputTerm = 0;
  for (size_t i = 0; i < tx.outputs.size(); ++i) {
    const Tavi value = tx.outputs[i].value;
    if (value == 0) throw Error("Output " + std::to_string(i) + " has value 0");
    // Floor division per output: with C = 10^12, an output of 10^8 tavi adds 10,000 and one of
    // 3·10^11 adds 3.
    outputTerm += kStorageMassParameter / value;
  }
  Wide inputSum = 0;
  for (size_t i = 0; i < tx.inputs.size(); ++i) {
    const auto& utxo = tx.inputs[i].utxo;
    if (!utxo) throw Error("Input " + std::to_string(i) + " has no spent coin attached, so its mass is unknown");
    inputSum += utxo->amount;
  }
  const Wide n = tx.inputs.size();
  // Coins of value 0 do not exist; should a caller attach such amounts, the
  // subtracted term is left out, which only makes the mass larger.
  const Wide inputTerm = inputSum == 0 ? 0 : Wide{kStorageMassParameter} * n * n / inputSum;
  return outputTerm > inputTerm ? saturate(outputTerm - inputTerm) : 0;
}

uint64_t transactionMass(const Transaction& tx) { return std::max(computeMass(tx), storageMass(tx)); }

std::optional<Tavi> calculateTransactionFee(std::string_view networkId, const Transaction& tx) {
  // Called only for its check; the prefix itself is discarded.
  addressPrefixFor(networkId);  // throws on an unknown network
  const uint64_t mass = transactionMass(tx);
  if (mass > kMaxStandardMass) return std::nullopt;
  return mass * kFeePerMass;
}

}  // namespace tavro::sdk
