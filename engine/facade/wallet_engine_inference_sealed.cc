// Sealed (private) inference requests and the escrow keys they are sealed to.
#include "engine/facade/wallet_engine_inference_steps.h"
#include "engine/spend/payment_transaction.h"
#include "engine/spend/transaction_stage.h"
#include "engine/support/messages.h"
#include "engine/wallet_engine.h"
#include "inference/hex_text.h"
#include "inference/request_transaction.h"
#include "sdk/hex.h"

namespace tavro::engine {
namespace {

// The coins the node lists, less those spent by sealed requests it does not
// reflect yet; forgets the spent keys the node no longer lists.
std::vector<CoinRecord> withoutSealedSpends(std::vector<CoinRecord> listed, std::set<std::string>& spent) {
  // Example: spent {A,B}, listed {A,C}: B is forgotten, since the node no longer lists it, and
  // only C is returned, since A is still awaiting the node.
  std::set<std::string> listedKeys;
  for (const CoinRecord& coin : listed) listedKeys.insert(outpointKey(coin));
  std::erase_if(spent, [&](const std::string& key) { return !listedKeys.count(key); });
  std::vector<CoinRecord> coins;
  for (CoinRecord& coin : listed) {
    if (!spent.count(outpointKey(coin))) coins.push_back(std::move(coin));
  }
  return coins;
}

// Called only after a successful submit, so inputs of a failed request stay spendable on the next
// attempt.
void rememberSealedSpends(const inference::InferenceSelection& selection, std::set<std::string>& spent) {
  for (const inference::InferenceInput& input : selection.selected) {
    spent.insert(outpointKey(sdk::Outpoint{input.transactionId, input.index}));
  }
}

// Hex transaction id and index of each selected input, the form the seal callback receives.
std::vector<SealOutpoint> sealOutpointsOf(const inference::InferenceSelection& selection) {
  std::vector<SealOutpoint> outpoints;
  for (const inference::InferenceInput& input : selection.selected) {
    outpoints.push_back({sdk::toHex(input.transactionId), input.index});
  }
  return outpoints;
}

// The unsigned request (stage "build"): change, vault, the sealed payload.
sdk::Transaction assembleSealed(const inference::InferenceSelection& selection, const std::string& changeAddress,
                                Tavi reward, const std::string& payloadHex) {
  return stageSync("build", [&] {
    inference::InferenceTransactionParts parts;
    parts.selected = selection.selected;
    parts.changeTavi = selection.changeTavi;
    // The sealed request carries no marker amount.
    parts.markerTavi = 0;
    parts.changeAddress = changeAddress;
    parts.inferenceReward = reward;
    parts.payloadHex = payloadHex;
    return inference::assembleInferenceTransaction(parts);
  });
}

}  // namespace

boost::asio::awaitable<SealedSubmission> WalletEngine::submitSealedInference(SealedInferenceRequest request) {
  requireSpendReady();
  if (!request.seal) throw EngineError(kNoSealCallback);
  requireNoSpendRunning();

  TxInFlightGuard inFlight(*this);
  // The filter updates state_.aiSpentOutpoints while listing, pruning spends the node already
  // reflects before coins are selected.
  SpendPlan plan = co_await prepareSpend(/*withCoins=*/true, [this](std::vector<CoinRecord> listed) {
    return withoutSealedSpends(std::move(listed), state_.aiSpentOutpoints);
  });
  std::vector<inference::InferenceInput> inputs = inferenceInputsOf(plan.inputs());
  // Selection uses the node's DAA score, or 0 when none is known yet.
  inference::InferenceSelection selection = inference::selectInferenceInputs(
      inputs, request.feeTavi, request.rewardTavi, state_.nodeDaa.value_or(0));

  // The seal callback sees the chosen outpoints before the transaction is built, so the payload
  // can depend on exactly these inputs.
  std::string payloadHex = co_await request.seal(sealOutpointsOf(selection));
  // The callback may have run for long: never sign for a wallet locked meanwhile.
  if (!state_.wallet || !state_.accountId) throw EngineError(kWalletLocked);
  requireSigningSecret();

  sdk::Transaction tx = assembleSealed(selection, plan.changeAddress, request.rewardTavi, payloadHex);
  std::string txId = co_await signAndSubmitRequest(std::move(tx), plan.keys, request.feeTavi + request.rewardTavi);
  rememberSealedSpends(selection, state_.aiSpentOutpoints);
  co_return SealedSubmission{txId};
}

boost::asio::awaitable<std::vector<std::string>> WalletEngine::fetchModelEscrowPubkeys(std::string modelIdHex,
                                                                                      EscrowScanOptions options) {
  if (!state_.wallet) throw EngineError(kWalletLocked);
  if (state_.conn != ConnectionState::Connected || !state_.synced) throw EngineError(kConnectSyncedNode);
  // Model ids are lowercased, so different letter cases of one id share a cache entry.
  std::string model = inference::asciiLower(modelIdHex);
  auto now = std::chrono::steady_clock::now();
  if (auto cached = state_.capsCache.find(model);
      cached != state_.capsCache.end() && now - cached->second.ts < CAPS_TTL_MS) {
    co_return cached->second.pubkeys;
  }

  std::vector<std::string> keys = co_await scanEscrowKeys(currentWallet(), model, options);
  // The timestamp is taken after the scan finishes, so a slow scan does not shorten the entry's
  // life.
  state_.capsCache[model] = CapsCacheEntry{keys, std::chrono::steady_clock::now()};
  co_return keys;
}

}  // namespace tavro::engine
