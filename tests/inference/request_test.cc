// Models, rewards, public request payloads, coin selection and the request
// transaction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/input_selection.h"
#include "inference/models.h"
#include "inference/request_payload.h"
#include "inference/request_transaction.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/keys.h"
#include "sdk/script.h"

namespace tavro::inference {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Covers the public side of an inference request: the model table, reward pricing, the payload
// encoding, the choice of coins to spend, and buildInferenceRequest, which ties these together
// into an unsigned transaction. Coin selection is checked through its change amounts and error
// texts, since selectInferenceInputs decides the change and whether it is dust. The coin helper
// makes inputs whose id, index and script all derive from one byte, so a selected input can be
// recognised by its index.
const std::string kModelHex = "bd34568cd89f5f19c6c3a6e1a61b929bc868709409eaad8e672d85f3c1eb5710";

TEST(InferenceModels, TableKeysAreUniqueAndIdsAreLowerHex) {
  for (size_t i = 0; i < INFERENCE_MODELS.size(); ++i) {
    // Looking up each entry by its own key must return that same entry, which fails if two entries
    // share a key; the hex round trip requires every id to be lower-case hex.
    EXPECT_EQ(findInferenceModel(INFERENCE_MODELS[i].key), &INFERENCE_MODELS[i]);
    EXPECT_EQ(sdk::toHex(sdk::fromHex(INFERENCE_MODELS[i].modelIdHex)), INFERENCE_MODELS[i].modelIdHex);
  }
  EXPECT_EQ(INFERENCE_MODELS.front().key, "qwen3.5-9b-abliterated");
  EXPECT_EQ(INFERENCE_MODELS.back().key, "deepseek-v4-flash");
  // An unknown key yields nullptr rather than throwing.
  EXPECT_EQ(findInferenceModel("gpt"), nullptr);
}

TEST(InferenceReward, TokenPricedAndFlat) {
  const InferenceModel& qwen = *findInferenceModel("qwen3.5-9b-abliterated");
  struct Case {
    uint64_t tokens;
    sdk::Tavi reward;
  };
  for (const Case& c : std::vector<Case>{
           {0, 100'000'000}, {1, 105'000'000}, {64, 105'000'000}, {65, 110'000'000}, {2048, 260'000'000}}) {
    EXPECT_EQ(computeInferenceReward(qwen, c.tokens), c.reward) << c.tokens << " tokens";
  }
  const InferenceModel& kimi = *findInferenceModel("kimi-linear-48b");
  // With the flat flag set, the reward stays 250,000,000 whatever the token count.
  EXPECT_EQ(computeInferenceReward(kimi, 0, true), 250'000'000u);
  EXPECT_EQ(computeInferenceReward(kimi, 4096, true), 250'000'000u);
  EXPECT_EQ(computeInferenceReward(kimi, 128), 410'000'000u);
  EXPECT_EQ(computeInferenceReward(kimi, UINT64_MAX), UINT64_MAX) << "saturates instead of wrapping";
}

TEST(InferenceReward, ActivationPerNetwork) {
  // Each network has its own activation score; testnet-10 shares testnet's value, and devnet
  // activates from score 0.
  EXPECT_EQ(privateInferenceActivationDaa("mainnet"), 121'985'000u);
  EXPECT_EQ(privateInferenceActivationDaa("testnet"), 6'000u);
  EXPECT_EQ(privateInferenceActivationDaa("testnet-10"), 6'000u);
  EXPECT_EQ(privateInferenceActivationDaa("devnet"), 0u);
  EXPECT_EQ(privateInferenceActivationDaa("simnet"), 9'007'199'254'740'991u);
}

// The reward 0x0102030405060708 has distinct bytes, so its byte order can be read off the
// encoding.
InferencePayloadRequest payloadRequest(std::string prompt, int64_t maxTokens = 256) {
  return {.modelId = kModelHex,
          .prompt = std::move(prompt),
          .maxTokens = maxTokens,
          .inferenceReward = 0x0102030405060708,
          .priorityFee = 30'000'000};
}

TEST(InferencePayload, LayoutIsLittleEndianHeadThenPrompt) {
  const sdk::Bytes payload = encodeInferencePayload(payloadRequest("hi", 0x01020304));
  // The 52-byte head is the 32-byte model id, max tokens as 4 little-endian bytes, then the reward
  // and the priority fee as 8 bytes each. 30,000,000 is 0x01C9C380, hence 80c3c901 followed by
  // four zero bytes. The prompt bytes follow raw.
  EXPECT_EQ(sdk::toHex(payload), kModelHex + "04030201" + "0807060504030201" + "80c3c90100000000" + "6869");
  InferencePayloadRequest prefixed = payloadRequest("hi", 0x01020304);
  // A 0x prefix on the model id hex, or the raw id bytes, gives the same payload as plain hex.
  prefixed.modelId = "0x" + kModelHex;
  EXPECT_EQ(encodeInferencePayload(prefixed), payload);
  prefixed.modelId = sdk::fromHex(kModelHex);
  EXPECT_EQ(encodeInferencePayload(prefixed), payload);
}

TEST(InferencePayload, PromptLimitCountsUtf8Bytes) {
  // "é" is two bytes: 2022 of them make 4044 bytes, the largest prompt.
  std::string largest;
  for (int i = 0; i < 2022; ++i) largest += "é";
  // 52 head bytes plus 4,044 prompt bytes hit the 4,096-byte limit exactly; one more ASCII byte
  // makes 4,097, which is refused.
  EXPECT_EQ(encodeInferencePayload(payloadRequest(largest)).size(), 4096u);
  EXPECT_THAT([&] { encodeInferencePayload(payloadRequest(largest + "a")); },
              ThrowsMessage<Error>("payload 4097 B exceeds MAX_AI_REQUEST_PAYLOAD_LEN 4096"));
}

TEST(InferencePayload, Failures) {
  struct Case {
    std::string modelId;
    int64_t maxTokens;
    std::string message;
  };
  // Model id text is read as hex with an optional 0x prefix, so 0x plus 62 digits is 31 bytes. Odd
  // length and bad digits fail before the length check, and max tokens must lie in 0 to
  // 4,294,967,295.
  for (const Case& c : std::vector<Case>{
           {kModelHex.substr(1), 1, "hex length must be even"},
           {"0x" + kModelHex.substr(2), 1, "model_id must be 32 bytes, got 31"},
           {kModelHex + "00", 1, "model_id must be 32 bytes, got 33"},
           {kModelHex, -1, "max_tokens out of u32 range"},
           {kModelHex, 4'294'967'296, "max_tokens out of u32 range"},
           {std::string(63, 'z') + "0", 1, "invalid hex string"},
       }) {
    InferencePayloadRequest request = payloadRequest("x", c.maxTokens);
    request.modelId = c.modelId;
    EXPECT_THAT([&] { encodeInferencePayload(request); }, ThrowsMessage<Error>(c.message)) << c.message;
  }
  // The top of the u32 range is accepted.
  EXPECT_NO_THROW(encodeInferencePayload(payloadRequest("x", 4'294'967'295)));
}

// Each coin defaults to DAA score 10 and non-coinbase; the transaction id is the id byte repeated,
// and the script is version 0 with 34 copies of that byte.
InferenceInput coin(uint8_t id, sdk::Tavi amount, sdk::DaaScore daa = 10, bool coinbase = false) {
  InferenceInput input;
  input.transactionId.fill(id);
  input.index = id;
  input.amountTavi = amount;
  input.scriptPublicKey = {0, sdk::Bytes(34, id)};
  input.blockDaaScore = daa;
  input.isCoinbase = coinbase;
  return input;
}

TEST(InferenceSelection, TakesLargestCoinsUntilChangeClearsMassLimit) {
  const std::vector<InferenceInput> coins{coin(1, 50'000'000), coin(2, 100'000'000)};
  // Coins are taken largest first: the 100,000,000 coin alone exceeds 30,000,000 + 50,000,000 and
  // leaves 20,000,000 of change, which is kept as an output when no marker is asked for.
  const InferenceSelection selection = selectInferenceInputs(coins, 30'000'000, 50'000'000, 0);
  ASSERT_EQ(selection.selected.size(), 1u);
  EXPECT_EQ(selection.selected[0].index, 2u);
  EXPECT_EQ(selection.totalIn, 100'000'000u);
  EXPECT_EQ(selection.changeTavi, 20'000'000u);
  EXPECT_FALSE(selection.dropChange);

  // With a marker the change must reach 24,999,376 tavi: 100M + 50M minus
  // 30M + 50M + 50M leaves 20M, below it, so every coin is not enough.
  EXPECT_THAT([&] { selectInferenceInputs(coins, 30'000'000, 50'000'000, 0, 50'000'000); },
              ThrowsMessage<Error>(HasSubstr("change would be dust under the storage-mass limit")));
  const std::vector<InferenceInput> enough{coin(1, 50'000'000), coin(2, 100'000'000), coin(3, 4'999'376)};
  // The added coin brings the total to 154,999,376; less 130,000,000, that is exactly 24,999,376,
  // so the limit is met at equality.
  const InferenceSelection marked = selectInferenceInputs(enough, 30'000'000, 50'000'000, 0, 50'000'000);
  EXPECT_EQ(marked.selected.size(), 3u);
  EXPECT_EQ(marked.changeTavi, 24'999'376u);
  EXPECT_EQ(marked.markerTavi, 50'000'000u);
}

TEST(InferenceSelection, EligibilityByDaaScoreAndCoinbaseAge) {
  const sdk::DaaScore now = 5'000;
  struct Case {
    InferenceInput input;
    sdk::DaaScore current;
    bool selectable;
  };
  // With now at 5,000, a coinbase coin needs 1,000 DAA of age: 4,001 fails and 4,000 passes. A
  // current score of 0 turns the age check off, a non-coinbase coin needs no age, and a
  // non-coinbase coin at score 0 is refused.
  for (const Case& c : std::vector<Case>{
           {coin(1, 200'000'000, now - 999, true), now, false},
           {coin(1, 200'000'000, now - 1000, true), now, true},
           {coin(1, 200'000'000, now, true), 0, true},
           {coin(1, 200'000'000, now, false), now, true},
           {coin(1, 200'000'000, 0, false), now, false},
       }) {
    const std::vector<InferenceInput> coins{c.input};
    if (c.selectable) {
      EXPECT_EQ(selectInferenceInputs(coins, 30'000'000, 50'000'000, c.current).selected.size(), 1u);
    } else {
      // Refused coins are left out of the total, hence the message reports "have 0".
      EXPECT_THAT([&] { selectInferenceInputs(coins, 30'000'000, 50'000'000, c.current); },
                  ThrowsMessage<Error>("Insufficient funds: need more than 80000000 tavi (have 0)"));
    }
  }
}

TEST(InferenceSelection, OneTaviExcessIsDustNotInsufficient) {
  const std::vector<InferenceInput> coins{coin(1, 60'000'000), coin(2, 20'000'001)};
  // Coins summing to 80,000,001 would leave 1 tavi of change, which is dust, so the error names
  // dust rather than a lack of funds.
  EXPECT_THAT([&] { selectInferenceInputs(coins, 30'000'000, 50'000'000, 0); },
              ThrowsMessage<Error>("change would be dust under the storage-mass limit; pool more/larger UTXOs "
                                   "(cannot fold change into fee: vault must stay at output[1])"));
  const std::vector<InferenceInput> exact{coin(1, 60'000'000), coin(2, 20'000'000)};
  // The total must exceed the two amounts strictly: exactly 80,000,000 leaves no change and is
  // reported as insufficient.
  EXPECT_THAT([&] { selectInferenceInputs(exact, 30'000'000, 50'000'000, 0); },
              ThrowsMessage<Error>("Insufficient funds: need more than 80000000 tavi (have 80000000)"));
}

TEST(InferenceSelection, HugeAmountsDoNotWrap) {
  const std::vector<InferenceInput> coins{coin(1, UINT64_MAX), coin(2, UINT64_MAX)};
  // Sums are kept without wrapping: twice UINT64_MAX is 36,893,488,147,419,103,230. Both the need
  // and the coins reach that value, so the strict test fails and the full value appears in the
  // message.
  EXPECT_THAT([&] { selectInferenceInputs(coins, UINT64_MAX, UINT64_MAX, 0); },
              ThrowsMessage<Error>(HasSubstr("Insufficient funds: need more than 36893488147419103230 tavi")));
}

class InferenceRequestTransaction : public ::testing::Test {
 protected:
  // Private scalar 7 gives a fixed devnet change address.
  const sdk::PrivateKey key_{std::string(63, '0') + "7"};
  const std::string changeAddress_ = key_.toAddress("devnet").toString();
};

TEST_F(InferenceRequestTransaction, PublicRequestLayout) {
  const std::vector<InferenceInput> coins{coin(1, 50'000'000), coin(2, 300'000'000)};
  const sdk::Transaction tx = buildInferenceRequest({.utxos = coins,
                                                     .changeAddress = changeAddress_,
                                                     .modelId = kModelHex,
                                                     .prompt = "Why is the sky blue?",
                                                     .maxTokens = 128,
                                                     .inferenceReward = 110'000'000,
                                                     .priorityFee = 30'000'000,
                                                     .currentDaaScore = 100,
                                                     .isPrivate = true});
  ASSERT_EQ(tx.inputs.size(), 1u);
  // Only the 300,000,000 coin (index 2) is spent. The input carries one signature operation, an
  // empty signature script and the spent UTXO, whose outpoint matches the input's.
  EXPECT_EQ(tx.inputs[0].previousOutpoint.index, 2u);
  EXPECT_EQ(tx.inputs[0].sigOpCount, 1);
  EXPECT_TRUE(tx.inputs[0].signatureScript.empty());
  ASSERT_TRUE(tx.inputs[0].utxo);
  EXPECT_EQ(tx.inputs[0].utxo->amount, 300'000'000u);
  EXPECT_EQ(tx.inputs[0].utxo->outpoint, tx.inputs[0].previousOutpoint);

  const sdk::ScriptPublicKey change = sdk::payToAddressScript(changeAddress_);
  ASSERT_EQ(tx.outputs.size(), 3u);
  // With isPrivate set there are three outputs: 110,000,000 to the change script, 110,000,000 to a
  // fixed script, and the remaining 50,000,000 as change.
  EXPECT_EQ(tx.outputs[0], (sdk::TransactionOutput{110'000'000, change}));
  EXPECT_EQ(tx.outputs[1], (sdk::TransactionOutput{110'000'000, {0, sdk::fromHex("6a0761697661756c74")}}));
  EXPECT_EQ(tx.outputs[2], (sdk::TransactionOutput{50'000'000, change}));
  EXPECT_EQ(sdk::toHex(tx.subnetworkId), AI_REQUEST_SUBNETWORK_ID);
  // The payload is the same public encoding of the model, prompt, tokens, reward and fee.
  EXPECT_EQ(tx.payload, encodeInferencePayload({.modelId = kModelHex,
                                                .prompt = "Why is the sky blue?",
                                                .maxTokens = 128,
                                                .inferenceReward = 110'000'000,
                                                .priorityFee = 30'000'000}));

  sdk::Tavi out = 0;
  for (const sdk::TransactionOutput& o : tx.outputs) out += o.value;
  // The outputs sum to 270,000,000, so the 300,000,000 input leaves exactly 30,000,000.
  EXPECT_EQ(300'000'000 - out, 30'000'000u) << "the fee is exactly the priority fee";
}

TEST_F(InferenceRequestTransaction, NoMarkerOutputWhenPublic) {
  const std::vector<InferenceInput> coins{coin(1, 300'000'000)};
  const sdk::Transaction tx = buildInferenceRequest({.utxos = coins,
                                                     .changeAddress = changeAddress_,
                                                     .modelId = kModelHex,
                                                     .prompt = "q",
                                                     .maxTokens = 1,
                                                     .inferenceReward = 105'000'000,
                                                     .priorityFee = 30'000'000});
  // Without isPrivate there is one output fewer than in the private layout.
  EXPECT_EQ(tx.outputs.size(), 2u);
}

TEST_F(InferenceRequestTransaction, PriorityFeeFloor) {
  const std::vector<InferenceInput> coins{coin(1, 300'000'000)};
  PublicInferenceParams params{.utxos = coins,
                               .changeAddress = changeAddress_,
                               .modelId = kModelHex,
                               .prompt = "q",
                               .maxTokens = 1,
                               .inferenceReward = 105'000'000,
                               .priorityFee = 29'999'999};
  // The minimum priority fee is 30,000,000 tavi; one tavi under it is refused.
  EXPECT_THAT([&] { buildInferenceRequest(params); },
              ThrowsMessage<Error>("priority_fee 29999999 below minimum 30000000"));
  params.priorityFee = 30'000'000;
  EXPECT_NO_THROW(buildInferenceRequest(params));
  params.modelId = "abc";
  // The model id is still validated once the fee passes; "abc" fails on odd hex length.
  EXPECT_THAT([&] { buildInferenceRequest(params); }, ThrowsMessage<Error>("hex length must be even"));
}

}  // namespace
}  // namespace tavro::inference
