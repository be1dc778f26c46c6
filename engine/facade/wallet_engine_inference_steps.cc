/*
 * Copies each engine coin record into an inference selection input field by field (outpoint,
 * amount, script, DAA score, coinbase flag), so the inference units can select and assemble
 * requests from the coins the engine lists.
 */
#include "engine/facade/wallet_engine_inference_steps.h"

namespace tavro::engine {

std::vector<inference::InferenceInput> inferenceInputsOf(std::span<const CoinRecord> coins) {
  std::vector<inference::InferenceInput> inputs;
  inputs.reserve(coins.size());
  for (const CoinRecord& coin : coins) {
    inference::InferenceInput input;
    input.transactionId = coin.outpoint.transactionId;
    input.index = coin.outpoint.index;
    input.amountTavi = coin.amount;
    input.scriptPublicKey = coin.scriptPublicKey;
    input.blockDaaScore = coin.blockDaaScore;
    input.isCoinbase = coin.isCoinbase;
    inputs.push_back(std::move(input));
  }
  return inputs;
}

}  // namespace tavro::engine
