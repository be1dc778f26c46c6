/*
 * Builds the unsigned transaction of a public inference request. buildInferenceRequest checks the
 * fee, encodes the payload and has selectInferenceInputs choose coins and amounts. It then passes
 * everything to assembleInferenceTransaction, which lays out the inputs and the fixed output
 * order. The payload travels between the two as hex and is decoded again during assembly.
 */
#include "inference/request_transaction.h"

#include "inference/models.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/script.h"

namespace tavro::inference {

sdk::Transaction assembleInferenceTransaction(const InferenceTransactionParts& parts) {
  // The script is built first, so a bad change address throws before any input is prepared. The
  // same script pays both the change output and the marker output.
  const sdk::ScriptPublicKey changeScript = sdk::payToAddressScript(parts.changeAddress);

  sdk::Transaction tx;
  tx.version = 0;
  for (const InferenceInput& coin : parts.selected) {
    sdk::TransactionInput input;
    input.previousOutpoint = {coin.transactionId, coin.index};
    input.sequence = 0;
    input.sigOpCount = 1;
    // Each input carries the coin it spends, so its amount and script travel with the unsigned
    // transaction.
    input.utxo = sdk::UtxoEntry{.address = {},
                                .outpoint = input.previousOutpoint,
                                .amount = coin.amountTavi,
                                .scriptPublicKey = coin.scriptPublicKey,
                                .blockDaaScore = coin.blockDaaScore,
                                .isCoinbase = coin.isCoinbase};
    tx.inputs.push_back(std::move(input));
  }
  tx.outputs.push_back({parts.changeTavi, changeScript});
  // The vault output is always output 1, right after change, whatever the reward amount.
  tx.outputs.push_back({parts.inferenceReward, {0, sdk::fromHex(kVaultScriptHex)}});
  // A zero marker adds no output, leaving only two outputs.
  if (parts.markerTavi > 0) tx.outputs.push_back({parts.markerTavi, changeScript});
  tx.lockTime = 0;
  tx.subnetworkId = sdk::kAiRequestSubnetworkId;
  tx.gas = 0;
  tx.payload = sdk::fromHex(parts.payloadHex);
  return tx;
}

sdk::Transaction buildInferenceRequest(const PublicInferenceParams& params) {
  // The fee is checked before the payload is encoded, so a low fee is reported even when the
  // payload is also invalid.
  if (params.priorityFee < MIN_PRIORITY_FEE_TAVI) {
    throw Error("priority_fee " + std::to_string(params.priorityFee) + " below minimum " +
                std::to_string(MIN_PRIORITY_FEE_TAVI));
  }
  const sdk::Bytes payload = encodeInferencePayload({.modelId = params.modelId,
                                                     .prompt = params.prompt,
                                                     .maxTokens = params.maxTokens,
                                                     .inferenceReward = params.inferenceReward,
                                                     .priorityFee = params.priorityFee});
  // Only private requests pass the marker amount to selection, and the markerTavi it returns
  // becomes output 2.
  const sdk::Tavi marker = params.isPrivate ? kPrivateMarkerTavi : 0;
  const InferenceSelection selection =
      selectInferenceInputs(params.utxos, params.priorityFee, params.inferenceReward, params.currentDaaScore, marker);
  return assembleInferenceTransaction({.selected = selection.selected,
                                       .changeTavi = selection.changeTavi,
                                       .markerTavi = selection.markerTavi,
                                       .changeAddress = params.changeAddress,
                                       .inferenceReward = params.inferenceReward,
                                       .payloadHex = sdk::toHex(payload)});
}

}  // namespace tavro::inference
