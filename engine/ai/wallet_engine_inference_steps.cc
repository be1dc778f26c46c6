/*
 * Holds steps the inference units share: reading the node's sink hash within the read timeout, and
 * copying coin records field by field into the input selector's type in the same order.
 */
#include "engine/ai/wallet_engine_inference_steps.h"

#include "engine/support/messages.h"
#include "engine/support/with_timeout.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine {
namespace {

boost::asio::awaitable<sdk::GetBlockDagInfoResponse> dagInfoVia(std::shared_ptr<sdk::Wallet> wallet) {
  co_return co_await wallet->rpc().getBlockDagInfo();
}

}  // namespace

boost::asio::awaitable<std::optional<sdk::Hash32>> sinkHashOf(std::shared_ptr<sdk::Wallet> wallet) {
  // A null wallet fails at once with the locked message, before any node call is made.
  if (!wallet) throw EngineError(kWalletLocked);
  sdk::GetBlockDagInfoResponse info = co_await withTimeout(dagInfoVia(wallet), kNodeReadTimeout, "getBlockDagInfo");
  co_return info.sink;
}

std::vector<inference::InferenceInput> inferenceInputsOf(std::span<const CoinRecord> coins) {
  std::vector<inference::InferenceInput> inputs;
  // Each coin yields exactly one input, so input i describes coin i, and one reservation covers
  // them all.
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
