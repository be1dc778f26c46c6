// Inference against a live tavro-devnet with a real SDK wallet: a public
// request answered on chain and served by the gateway, sealed requests
// answered by the simulated miners and opened with the chat key, and escrow
// keys read from the miners' coinbase tags.
#include <gtest/gtest.h>

#include <set>

#include "engine/send_test_support.h"
#include "engine/services/http_client.h"
#include "inference/hex_text.h"
#include "inference/models.h"
#include "inference/recipients.h"
#include "inference/sealed_envelope.h"
#include "sdk/hex.h"

namespace tavro::engine::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const inference::InferenceModel& chatModel() { return *inference::findInferenceModel("qwen3.5-9b-abliterated"); }

// Polls until the miners answered request `txId` on chain.
InferenceAnswerLink awaitPublicAnswer(DevnetWallet& wallet, const InferenceSubmission& submission) {
  std::string cursor = submission.cursorHash;
  std::optional<InferenceAnswerLink> found;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!found && std::chrono::steady_clock::now() < deadline) {
    InferencePoll poll = wallet.run(wallet.engine().pollInferenceResult(submission.requestHashHex, cursor));
    cursor = poll.cursorHash;
    found = poll.result;
    if (!found) wallet.pump([] { return false; }, 1s);
  }
  if (!found) throw std::runtime_error("no answer to the public request");
  return *found;
}

// The devnet explorer's sealed responses to `txId` once there is one.
json awaitSealedResponses(DevnetWallet& wallet, const std::string& txId) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::optional<json> record = wallet.run(wallet.engine().services().explorerGet("/api/v1/inference/" + txId, "inference"));
    if (record && record->contains("sealed_responses") && !(*record)["sealed_responses"].empty()) {
      return (*record)["sealed_responses"];
    }
    wallet.pump([] { return false; }, 1s);
  }
  throw std::runtime_error("no sealed answer to " + txId);
}

// A seal callback as the chat makes it: seed from the first outpoint,
// recipients among `escrowKeys`, root key from the chat key. Keeps what it
// saw so the test can open the answer.
struct ChatSealer {
  WalletEngine* engine = nullptr;
  std::vector<std::string> escrowKeys;
  sdk::Tavi reward = 0;
  sdk::Tavi fee = 0;
  std::vector<std::vector<SealOutpoint>> seen;
  std::vector<inference::RootKey> rootKeys;

  SealCallback callback(std::string prompt) {
    return [this, prompt](std::vector<SealOutpoint> outpoints) -> boost::asio::awaitable<std::string> {
      seen.push_back(outpoints);
      inference::RequestSeed seed =
          inference::requestSeedFromOutpoint(outpoints.front().transactionId, outpoints.front().index);
      std::vector<std::string> recipients = inference::selectRecipients(seed, escrowKeys);
      inference::RootKey root = inference::deriveRequestRootKey(engine->chatKey().privateKeyHex.view(), seed);
      rootKeys.push_back(root);
      inference::SealParams params;
      params.modelIdHex = std::string(chatModel().modelIdHex);
      params.maxTokens = 128;
      params.inferenceRewardTavi = reward;
      params.priorityFeeTavi = fee;
      params.prompt = prompt;
      params.recipientsHex = recipients;
      params.rootKey = root.span();
      co_return inference::sealInferenceRequest(params);
    };
  }
};

TEST(InferenceDevnet, PublicRequestIsAnsweredOnChainAndServedByTheGateway) {
  DevnetWallet wallet;
  wallet.fund(3, 10 * kTvo);

  InferenceRequest request;
  request.model = chatModel().key;
  request.prompt = "What is the capital of France?";
  request.maxTokens = 64;
  request.priorityFeeTavi = 30'000'001;
  InferenceSubmission submission = wallet.run(wallet.engine().submitInference(request));
  EXPECT_EQ(submission.txId.size(), 64u);
  EXPECT_EQ(submission.requestHashHex, submission.txId);
  EXPECT_EQ(submission.rewardTavi, chatModel().flatRewardTavi);  // flat from genesis on devnet
  EXPECT_EQ(submission.feeTavi, 30'000'001u);
  EXPECT_EQ(submission.cursorHash.size(), 64u);
  EXPECT_FALSE(wallet.state().txInFlight);
  std::vector<ActivityEntry> activity = wallet.engine().readLocalActivity();
  ASSERT_FALSE(activity.empty());
  EXPECT_EQ(activity[0].id, submission.txId);
  EXPECT_EQ(activity[0].amountTavi, submission.rewardTavi + submission.feeTavi);

  InferenceAnswerLink answer = awaitPublicAnswer(wallet, submission);
  EXPECT_TRUE(answer.cidV0.starts_with("Qm"));
  EXPECT_EQ(answer.url, wallet.engine().ipfsGateway() + "/ipfs/" + answer.cidV0);
  HttpResponse text = wallet.run(httpGet(answer.url, 5s));
  EXPECT_EQ(text.status, 200u);
  EXPECT_FALSE(text.body.empty());

  // The answer is found again from the cursor the first successful poll returned.
  InferencePoll again = wallet.run(wallet.engine().pollInferenceResult(submission.requestHashHex, submission.cursorHash, 100));
  ASSERT_TRUE(again.result);
  EXPECT_EQ(again.result->cidV0, answer.cidV0);
}

TEST(InferenceDevnet, RefusalsBeforeAnythingIsBuilt) {
  DevnetWallet wallet;
  wallet.fund(1, 10 * kTvo);
  auto failure = [&](InferenceRequest request) {
    try {
      wallet.run(wallet.engine().submitInference(std::move(request)));
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
    return std::string("(no failure)");
  };
  InferenceRequest blank{std::string(chatModel().key), " \n\t", 64};
  EXPECT_EQ(failure(blank), "Empty prompt.");
  InferenceRequest unknown{"no-such-model", "hello", 64};
  EXPECT_EQ(failure(unknown), kUnknownModel.text);
  InferenceRequest tooLong{std::string(chatModel().key), std::string(4045, 'a'), 64};
  EXPECT_EQ(failure(tooLong), "[build] payload 4097 B exceeds MAX_AI_REQUEST_PAYLOAD_LEN 4096");
  EXPECT_TRUE(wallet.engine().readLocalActivity().empty());
  EXPECT_FALSE(wallet.state().txInFlight);
}

TEST(InferenceDevnet, EscrowKeysComeFromCoinbaseTagsByModel) {
  DevnetWallet wallet;
  wallet.mine(20);
  std::vector<std::string> keys =
      wallet.run(wallet.engine().fetchModelEscrowPubkeys(std::string(chatModel().modelIdHex)));
  ASSERT_FALSE(keys.empty());
  for (const std::string& key : keys) EXPECT_TRUE(inference::isLowerHex64(key)) << key;
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());

  // Upper case asks for the same model, from the cache.
  std::string upper(chatModel().modelIdHex);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(wallet.run(wallet.engine().fetchModelEscrowPubkeys(upper)), keys);
  EXPECT_TRUE(wallet.state().capsCache.count(std::string(chatModel().modelIdHex)));

  EXPECT_TRUE(wallet.run(wallet.engine().fetchModelEscrowPubkeys(std::string(64, '0'))).empty());
}

TEST(InferenceDevnet, SealedRequestsAreAnsweredAndNeverReuseInputs) {
  DevnetWallet wallet;
  wallet.fund(6, 5 * kTvo);
  wallet.mine(10);

  ChatSealer sealer;
  sealer.engine = &wallet.engine();
  sealer.escrowKeys = wallet.run(wallet.engine().fetchModelEscrowPubkeys(std::string(chatModel().modelIdHex)));
  ASSERT_FALSE(sealer.escrowKeys.empty());
  sealer.reward = chatModel().baseRewardTavi;
  sealer.fee = 30'000'000;

  SealedInferenceRequest first{sealer.reward, sealer.fee, sealer.callback("Name three rivers.")};
  SealedSubmission one = wallet.run(wallet.engine().submitSealedInference(std::move(first)));
  // At once, while the node may still list the first request's coins.
  SealedInferenceRequest second{sealer.reward, sealer.fee, sealer.callback("Name three mountains.")};
  SealedSubmission two = wallet.run(wallet.engine().submitSealedInference(std::move(second)));
  ASSERT_EQ(sealer.seen.size(), 2u);
  std::set<std::string> firstInputs;
  for (const SealOutpoint& o : sealer.seen[0]) firstInputs.insert(o.transactionId + ":" + std::to_string(o.index));
  for (const SealOutpoint& o : sealer.seen[1]) {
    EXPECT_FALSE(firstInputs.count(o.transactionId + ":" + std::to_string(o.index)));
  }
  EXPECT_NE(one.txId, two.txId);

  for (const auto& [txId, rootKey] : {std::pair{one.txId, sealer.rootKeys[0]}, std::pair{two.txId, sealer.rootKeys[1]}}) {
    json responses = awaitSealedResponses(wallet, txId);
    const json& response = responses.front();
    sdk::Bytes body = sdk::fromHex(response["body"].get<std::string>());
    std::string text = inference::openSealedResponse(rootKey.span(), txId, response["responder_pubkey"].get<std::string>(), body);
    EXPECT_FALSE(text.empty());
    // The answer is bound to its request: it does not open as the other one.
    const std::string& other = txId == one.txId ? two.txId : one.txId;
    EXPECT_THROW(inference::openSealedResponse(rootKey.span(), other, response["responder_pubkey"].get<std::string>(), body),
                 Error);
  }
}

// How the chain turns under a poll for a public request's answer.
enum class ChainTurn {
  CursorReplaced,  // a reorganisation deeper than the stored cursor
  CursorUnknown,   // a cursor the node never had
  TwentyReorgs,    // 20 reorganisations while the poll goes on
};
struct AnswerPollCase {
  const char* name;
  ChainTurn turn;
};

class AnswerPollThroughReorg : public ::testing::TestWithParam<AnswerPollCase> {};

TEST_P(AnswerPollThroughReorg, StillFindsTheAnswer) {
  DevnetWallet wallet;
  wallet.fund(3, 10 * kTvo);
  wallet.mine(4);  // a selected chain long enough for the deepest turn below
  InferenceRequest request;
  request.model = chatModel().key;
  request.prompt = "What is the capital of Peru?";
  request.maxTokens = 64;
  request.priorityFeeTavi = 30'000'000;
  InferenceSubmission submission = wallet.run(wallet.engine().submitInference(request));
  switch (GetParam().turn) {
    case ChainTurn::CursorReplaced:
      wallet.reorg(3);  // the cursor, the sink at submission, is at most a block deep
      break;
    case ChainTurn::CursorUnknown:
      submission.cursorHash = std::string(64, 'a');
      break;
    case ChainTurn::TwentyReorgs:
      wallet.fault({{"mode", "reorg"}, {"delayMs", 300}, {"durationMs", 6000}});
      break;
  }
  InferenceAnswerLink answer = awaitPublicAnswer(wallet, submission);
  EXPECT_TRUE(answer.cidV0.starts_with("Qm"));
}

INSTANTIATE_TEST_SUITE_P(Devnet, AnswerPollThroughReorg,
                         ::testing::Values(AnswerPollCase{"CursorReplaced", ChainTurn::CursorReplaced},
                                           AnswerPollCase{"CursorUnknown", ChainTurn::CursorUnknown},
                                           AnswerPollCase{"TwentyReorgs", ChainTurn::TwentyReorgs}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SealedReorgCase {
  const char* name;
  bool withConflict;
};

class SealedRequestThroughReorg : public ::testing::TestWithParam<SealedReorgCase> {};

// The request's block leaves the selected chain before a miner answers:
// merged again, the request is answered; beaten by a conflicting spend, it
// is never answered and its activity entry is marked not confirmed.
TEST_P(SealedRequestThroughReorg, IsAnsweredOrMarkedNotConfirmed) {
  DevnetWallet wallet({"--block-ms", "0"});
  wallet.fund(2, 5 * kTvo);
  wallet.mine(10);
  ChatSealer sealer;
  sealer.engine = &wallet.engine();
  sealer.escrowKeys = wallet.run(wallet.engine().fetchModelEscrowPubkeys(std::string(chatModel().modelIdHex)));
  ASSERT_FALSE(sealer.escrowKeys.empty());
  sealer.reward = chatModel().baseRewardTavi;
  sealer.fee = 30'000'000;

  SealedInferenceRequest request{sealer.reward, sealer.fee, sealer.callback("Name three lakes.")};
  SealedSubmission sent = wallet.run(wallet.engine().submitSealedInference(std::move(request)));
  wallet.mine(1);  // the miners answer 0.3 s or more after this block
  const bool conflict = GetParam().withConflict;
  wallet.reorg(1, conflict ? std::optional(sent.txId) : std::nullopt);

  // Blocks keep coming, as they would on the network.
  std::optional<json> answered;
  for (int block = 0; block < 8 && !answered; ++block) {
    wallet.mine(1);
    wallet.pump([] { return false; }, 1s);
    std::optional<json> record = wallet.run(wallet.engine().services().explorerGet("/api/v1/inference/" + sent.txId, "inference"));
    if (record && record->contains("sealed_responses") && !(*record)["sealed_responses"].empty()) answered = record;
  }
  if (!conflict) {
    ASSERT_TRUE(answered.has_value()) << "the request merged again was not answered";
    const json& response = (*answered)["sealed_responses"].front();
    sdk::Bytes body = sdk::fromHex(response["body"].get<std::string>());
    EXPECT_FALSE(inference::openSealedResponse(sealer.rootKeys[0].span(), sent.txId,
                                               response["responder_pubkey"].get<std::string>(), body)
                     .empty());
  } else {
    EXPECT_FALSE(answered.has_value()) << answered->dump();
  }
  for (int check = 0; check < 2; ++check) wallet.run(wallet.engine().activity().recheckRecentSends());
  EXPECT_TRUE(wallet.pump([&] { return wallet.engine().readLocalActivity().at(0).notConfirmed == conflict; }, 20s));
  EXPECT_EQ(wallet.engine().readLocalActivity().at(0).id, sent.txId);
}

INSTANTIATE_TEST_SUITE_P(Devnet, SealedRequestThroughReorg,
                         ::testing::Values(SealedReorgCase{"MergedAgain", false},
                                           SealedReorgCase{"LostToAConflict", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro::engine::testing
