// Public inference requests and their answers, the chat key and escrow
// delegation certificates.
#include "engine/facade/wallet_engine_inference_steps.h"
#include "engine/keys/key_derivation.h"
#include "engine/spend/payment_transaction.h"
#include "engine/spend/transaction_stage.h"
#include "engine/support/messages.h"
#include "engine/wallet_engine.h"
#include "inference/escrow_certificate.h"
#include "inference/hex_text.h"
#include "inference/models.h"
#include "inference/request_transaction.h"
#include "inference/response_payload.h"
#include "sdk/hex.h"
#include "sdk/signing.h"

namespace tavro::engine {
namespace {

// True for empty text or text of only ASCII whitespace; a prompt such as "  \n" counts as blank
// and is refused.
bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

}  // namespace

// Built from the network id and the configured devnet web origin; pollInferenceResult uses it to
// turn a found answer's CID into a link.
std::string WalletEngine::ipfsGateway() const { return ipfsGatewayOrigin(state_.networkId, config_.devnetWebOrigin); }

// Signs with verification on under stage "sign", then submits with an outgoing activity record of
// amountTavi; it passes no run start time, unlike consolidation chunks.
boost::asio::awaitable<std::string> WalletEngine::signAndSubmitRequest(sdk::Transaction tx, const SigningKeyMap& keys,
                                                                       Tavi amountTavi) {
  sdk::Transaction signedTx =
      stageSync("sign", [&] { return sdk::signTransaction(tx, keys.keys(), /*verify=*/true); });
  ActivityEntry record{"", "outgoing", "out", amountTavi, systemNowMs(), state_.receiveAddress};
  std::vector<std::string> inputAddresses = activeAddresses();
  co_return co_await submissions_.submit(std::move(signedTx), std::move(inputAddresses), std::move(record), std::nullopt);
}

boost::asio::awaitable<InferenceSubmission> WalletEngine::submitInference(InferenceRequest request) {
  requireSpendReady();
  // The prompt and model are checked before requireNoSpendRunning and before the in-flight guard
  // is taken, so bad input fails without marking a spend as running.
  if (isBlank(request.prompt)) throw EngineError(kEmptyPrompt);
  const inference::InferenceModel* model = inference::findInferenceModel(request.model);
  if (!model) throw EngineError(kUnknownModel);
  requireNoSpendRunning();

  TxInFlightGuard inFlight(*this);
  // Flat pricing applies only once the node's DAA score is known and has reached the network's
  // activation score; with no score yet, the request is not flat.
  bool flat = state_.nodeDaa && *state_.nodeDaa >= inference::privateInferenceActivationDaa(state_.networkId);
  // A negative maxTokens prices the reward as 0 tokens, while params.maxTokens below still
  // receives the raw value.
  uint64_t tokensForReward = request.maxTokens < 0 ? 0 : static_cast<uint64_t>(request.maxTokens);
  Tavi reward = inference::computeInferenceReward(*model, tokensForReward, flat);
  // The caller's fee is used only when strictly above the minimum; a missing fee or one equal to
  // or below it gives MIN_PRIORITY_FEE_TAVI.
  Tavi fee = request.priorityFeeTavi && *request.priorityFeeTavi > inference::MIN_PRIORITY_FEE_TAVI
                 ? *request.priorityFeeTavi
                 : inference::MIN_PRIORITY_FEE_TAVI;

  SpendPlan plan = co_await prepareSpend(/*withCoins=*/true);
  // The sink hash is read before submission and returned as the polling cursor; without a sink the
  // cursor is the empty string.
  std::optional<sdk::Hash32> sink = co_await sinkHashOf(state_.wallet);
  std::string cursor = sink ? sdk::toHex(*sink) : "";

  std::vector<inference::InferenceInput> inputs = inferenceInputsOf(plan.inputs());
  sdk::Transaction tx = stageSync("build", [&] {
    inference::PublicInferenceParams params;
    params.utxos = inputs;
    params.changeAddress = plan.changeAddress;
    params.modelId = std::string(model->modelIdHex);
    params.prompt = request.prompt;
    params.maxTokens = request.maxTokens;
    params.inferenceReward = reward;
    params.priorityFee = fee;
    params.currentDaaScore = state_.nodeDaa.value_or(0);
    params.isPrivate = request.isPrivate;
    return inference::buildInferenceRequest(params);
  });
  // The activity record carries fee plus reward as the amount sent.
  std::string txId = co_await signAndSubmitRequest(std::move(tx), plan.keys, fee + reward);
  // The request hash is the transaction id in lowercase ASCII.
  co_return InferenceSubmission{txId, reward, fee, inference::asciiLower(txId), cursor};
}

boost::asio::awaitable<InferencePoll> WalletEngine::pollInferenceResult(std::string requestHashHex,
                                                                        std::string cursorHash, size_t maxPages) {
  if (!state_.wallet) throw EngineError(kWalletLocked);
  ResponseSearch search =
      co_await findInferenceResponse(currentWallet(), std::move(requestHashHex), std::move(cursorHash), maxPages);
  // With no answer yet, the returned cursor lets the next poll resume where this search stopped.
  if (!search.found) co_return InferencePoll{std::nullopt, search.cursorHash};
  co_return InferencePoll{InferenceAnswerLink{search.found->cidV0, inference::ipfsUrl(search.found->cidV0, ipfsGateway())},
                          search.cursorHash};
}

const ChatKey& WalletEngine::chatKey() {
  if (!state_.wallet || !state_.accountId) throw EngineError(kWalletLocked);
  requireSdk();
  // The cache key joins account id and network id with "|", so switching either account or network
  // derives the key again.
  std::string owner = *state_.accountId + "|" + state_.networkId;
  if (state_.chatKeyCache && state_.chatKeyCache->owner == owner) return *state_.chatKeyCache;

  sdk::SecretString phrase = revealMnemonic(requireSigningSecret());
  sdk::PrivateKeyGenerator generator = privateGeneratorOf(phrase.view());
  // The chat key is the receive key at index 0 of the wallet's phrase.
  sdk::PrivateKey key = generator.receiveKey(0);
  const sdk::SecretString keyHex(key.toString());
  state_.chatKeyCache = ChatKey{owner, key.toAddress(state_.networkId).toString(), keyHex.view()};
  return *state_.chatKeyCache;
}

EscrowDelegation WalletEngine::signEscrowDelegation(std::string_view escrowKey) {
  if (!state_.accountId) throw EngineError(kOpenWalletFirst);
  const std::string_view secret = requireSigningSecret();
  std::string normalised = inference::normaliseEscrowKey(escrowKey);
  if (!state_.receiveAddress) throw EngineError(kNoReceiveAddress);
  std::string address = *state_.receiveAddress;
  // The address must be one the signing secret's derived key map covers; a receive address outside
  // it cannot sign the certificate.
  SigningKeyMap keys = deriveKeyMap(secret);
  const sdk::PrivateKey* key = keys.find(address);
  if (!key) throw EngineError(kReceiveKeyNotDerivable);
  return EscrowDelegation{inference::signEscrowCertificate(normalised, *key), address};
}

}  // namespace tavro::engine
