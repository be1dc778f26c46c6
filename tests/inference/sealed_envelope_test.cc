// Sealing requests to escrow keys, opening them on the miner's side, and
// answering with sealed responses.
#include "inference/sealed_envelope.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inference/envelope_crypto.h"
#include "inference/prompt_compression.h"
#include "inference/recipients.h"
#include "inference/utf8_text.h"
#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/keys.h"

namespace tavro::inference {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Checks the private request envelope end to end. sealInferenceRequest encrypts a prompt and a
// per-request root key to each recipient escrow key, and openSealedRequest recovers them with one
// recipient's private key. sealInferenceResponse and openSealedResponse carry the answer back
// under that root key. The root key comes from deriveRequestRootKey over a chat key and the
// request seed, so the same key is derived again to read responses. Prompt compression and
// replacement of malformed UTF-8 are checked too, since opening expands compressed prompts and bad
// bytes in answers become U+FFFD.
const std::string kModelHex = "3dc09358ad75c6ef0c9c86ee4f47c4d6acda961fecbd0e4f9cf55e8f0fdffddb";
const std::string kRequestId = "5e" + std::string(62, '1');

std::vector<sdk::PrivateKey> escrowKeys(size_t count) {
  std::vector<sdk::PrivateKey> out;
  for (size_t i = 0; i < count; ++i) {
    // Private keys are the SHA-256 of (0xe5, i), so escrowKeys(n) begins with the same keys for
    // every n.
    const uint8_t input[2] = {0xe5, static_cast<uint8_t>(i)};
    out.emplace_back(sdk::sha256(input));
  }
  return out;
}

std::vector<std::string> publicHex(const std::vector<sdk::PrivateKey>& keys) {
  std::vector<std::string> out;
  // Recipients are named by 32-byte x-only public keys in hex.
  for (const sdk::PrivateKey& key : keys) out.push_back(sdk::toHex(key.xOnlyPublicKey()));
  return out;
}

class SealedEnvelope : public ::testing::Test {
 protected:
  // The root key is passed as a view into rootKey_, so these parameters must not outlive the
  // fixture.
  SealParams params(std::string prompt, const std::vector<sdk::PrivateKey>& recipients) const {
    return {.modelIdHex = kModelHex,
            .maxTokens = 512,
            .inferenceRewardTavi = 250'000'000,
            .priorityFeeTavi = 30'000'000,
            .prompt = std::move(prompt),
            .recipientsHex = publicHex(recipients),
            .rootKey = rootKey_.span()};
  }
  const RequestSeed seed_ = requestSeedFromOutpoint(std::string(64, 'a'), 2);
  // Chat key 9 and seed_ fix the root key that every recipient must recover.
  const RootKey rootKey_ = deriveRequestRootKey(std::string(63, '0') + "9", seed_);
};

TEST_F(SealedEnvelope, EveryRecipientOpensEachFreshSealing) {
  // Enough keys that both y parities are among the recipients.
  const std::vector<sdk::PrivateKey> recipients = escrowKeys(6);
  // A compressed key starting 0x03 has odd y, which the x-only name drops, so this asserts that at
  // least one odd-y key is exercised.
  ASSERT_TRUE(std::any_of(recipients.begin(), recipients.end(), [](auto& k) { return k.publicKey()[0] == 0x03; }));
  const std::string prompt = "Wie spät ist es?";

  const sdk::Bytes first = sdk::fromHex(sealInferenceRequest(params(prompt, recipients)));
  const sdk::Bytes second = sdk::fromHex(sealInferenceRequest(params(prompt, recipients)));
  EXPECT_NE(first, second) << "a fresh nonce and ephemeral key each time";
  // The size is 119 bytes, plus 80 per recipient, plus the prompt: "Wie spät ist es?" is 17 UTF-8
  // bytes, so 119 + 480 + 17 = 616.
  EXPECT_EQ(first.size(), 119 + 80 * recipients.size() + prompt.size());
  EXPECT_EQ(sdk::Bytes(first.begin(), first.begin() + 52), encodeSealedHeader(kModelHex, 512, 250'000'000, 30'000'000));
  // Byte 102 holds the recipient count, and the 80-byte entries follow from byte 103.
  EXPECT_EQ(first[102], recipients.size());

  for (const sdk::Bytes& payload : {first, second}) {
    for (const sdk::PrivateKey& recipient : recipients) {
      const OpenedRequest opened = openSealedRequest(payload, recipient);
      EXPECT_EQ(std::string(opened.prompt.begin(), opened.prompt.end()), prompt);
      // Every recipient recovers the same root key and header fields as well as the prompt.
      EXPECT_EQ(opened.rootKey.bytes, rootKey_.bytes);
      EXPECT_EQ(sdk::toHex(opened.modelId), kModelHex);
      EXPECT_EQ(opened.maxTokens, 512u);
      EXPECT_EQ(opened.inferenceRewardTavi, 250'000'000u);
      EXPECT_EQ(opened.priorityFeeTavi, 30'000'000u);
    }
  }
}

TEST_F(SealedEnvelope, EntriesAreInKeyOrderAndAllOf128Open) {
  const std::vector<sdk::PrivateKey> recipients = escrowKeys(128);
  const sdk::Bytes payload = sdk::fromHex(sealInferenceRequest(params("q", recipients)));
  std::vector<std::string> entryKeys;
  for (size_t i = 0; i < 128; ++i) {
    // The first 32 bytes of each entry are that recipient's key, read here to check that the
    // entries are sorted.
    entryKeys.push_back(sdk::toHex(std::span(payload).subspan(103 + 80 * i, 32)));
  }
  EXPECT_TRUE(std::is_sorted(entryKeys.begin(), entryKeys.end()));
  for (const sdk::PrivateKey& recipient : recipients) {
    EXPECT_EQ(openSealedRequest(payload, recipient).prompt, sdk::Bytes{'q'});
  }
}

TEST_F(SealedEnvelope, OutsidersAndTamperingAreRefused) {
  const std::vector<sdk::PrivateKey> keys = escrowKeys(3);
  const std::vector<sdk::PrivateKey> recipients(keys.begin(), keys.begin() + 2);
  const sdk::Bytes payload = sdk::fromHex(sealInferenceRequest(params("secret question", recipients)));
  // The third key was not sealed to, so it finds no entry.
  EXPECT_THAT([&] { openSealedRequest(payload, keys[2]); }, ThrowsMessage<Error>("not a recipient of this request"));

  // The head is authenticated: a changed fee or a changed prompt byte fails.
  for (size_t position : {size_t{44}, payload.size() - 20}) {
    sdk::Bytes changed = payload;
    changed[position] ^= 0x01;
    EXPECT_THAT([&] { openSealedRequest(changed, recipients[0]); },
                ThrowsMessage<Error>("The request could not be decrypted."));
  }
  sdk::Bytes wrongVersion = payload;
  // Byte 56 is the version; changing it reports the version rather than a decryption failure.
  wrongVersion[56] = 2;
  EXPECT_THAT([&] { openSealedRequest(wrongVersion, recipients[0]); },
              ThrowsMessage<Error>("unsupported envelope version"));
  // Cut to 150 bytes, the payload is too short to be an envelope.
  EXPECT_THAT([&] { openSealedRequest(std::span(payload).first(150), recipients[0]); },
              ThrowsMessage<Error>("not a private-inference envelope"));
}

TEST_F(SealedEnvelope, SealFailures) {
  const std::vector<sdk::PrivateKey> one = escrowKeys(1);
  struct Case {
    SealParams params;
    std::string message;
  };
  std::vector<Case> cases;
  // The cases cover no recipients, one over the 128 cap, a prompt one byte over the
  // single-recipient maximum of 65,337, a 31-byte root key, and a 31-byte recipient.
  cases.push_back({params("q", {}), "no recipients: no miner of this tier is eligible right now"});
  cases.push_back({params("q", escrowKeys(129)), "too many recipients: 129"});
  cases.push_back(
      {params(std::string(65'338, 'x'), one), "prompt of 65338 bytes does not fit (maximum 65337 for 1 recipients)"});
  SealParams shortRoot = params("q", one);
  shortRoot.rootKey = shortRoot.rootKey.first(31);
  cases.push_back({shortRoot, "root key must be 32 bytes"});
  SealParams badRecipient = params("q", one);
  badRecipient.recipientsHex.push_back(std::string(62, '0'));
  cases.push_back({badRecipient, "escrow key must be 32 bytes"});
  SealParams badModel = params("q", one);
  badModel.modelIdHex = "0x" + kModelHex;
  // Unlike the public payload, this model id takes no 0x prefix: the prefix is read as bad hex,
  // and 62 digits fail on length.
  cases.push_back({badModel, "invalid hex string"});
  badModel.modelIdHex = kModelHex.substr(2);
  cases.push_back({badModel, "model id must be 32 bytes"});
  SealParams badTokens = params("q", one);
  badTokens.maxTokens = 4'294'967'296;
  cases.push_back({badTokens, "max_tokens out of u32 range"});
  SealParams badReward = params("q", one);
  badReward.inferenceRewardTavi = 9'007'199'254'740'992;
  // The reward and the fee are each refused at 9,007,199,254,740,992 with the u64 message.
  cases.push_back({badReward, "inference reward is not a valid u64"});
  SealParams badFee = params("q", one);
  badFee.priorityFeeTavi = 9'007'199'254'740'992;
  cases.push_back({badFee, "priority fee is not a valid u64"});

  for (const Case& c : cases) {
    EXPECT_THAT([&] { sealInferenceRequest(c.params); }, ThrowsMessage<Error>(c.message)) << c.message;
  }
  // The single-recipient maximum of 65,337 bytes is accepted.
  EXPECT_NO_THROW(sealInferenceRequest(params(std::string(65'337, 'x'), one)));
}

TEST_F(SealedEnvelope, CompressedPromptsExpandOnOpening) {
  std::string text;
  // 500 copies of a 21-byte sentence make 10,500 bytes, which must compress below 1,050.
  for (int i = 0; i < 500; ++i) text += "Tavro is a BlockDAG. ";
  const sdk::Bytes compressed = compressPrompt(text);
  // Compressed prompts start with kCompressedPromptMarker, and opening expands any prompt that
  // does.
  EXPECT_TRUE(std::equal(kCompressedPromptMarker.begin(), kCompressedPromptMarker.end(), compressed.begin()));
  EXPECT_LT(compressed.size(), text.size() / 10);

  const std::vector<sdk::PrivateKey> recipients = escrowKeys(1);
  const std::string payload =
      sealInferenceRequest(params(std::string(compressed.begin(), compressed.end()), recipients));
  const OpenedRequest opened = openSealedRequest(sdk::fromHex(payload), recipients[0]);
  EXPECT_EQ(std::string(opened.prompt.begin(), opened.prompt.end()), text);
}

TEST(PromptCompression, DamagedAndOversizedStreamsAreRefused) {
  // An empty prompt compresses and expands back to nothing.
  EXPECT_EQ(expandPrompt(compressPrompt("")), sdk::Bytes{});
  sdk::Bytes truncated = compressPrompt("a somewhat longer prompt that compresses");
  truncated.resize(truncated.size() - 3);
  EXPECT_THAT([&] { expandPrompt(truncated); }, ThrowsMessage<Error>("compressed prompt is damaged"));
  // A stream expanding to one byte past kMaxExpandedPromptBytes is refused.
  const sdk::Bytes bomb = compressPrompt(std::string(kMaxExpandedPromptBytes + 1, '\0'));
  EXPECT_THAT([&] { expandPrompt(bomb); }, ThrowsMessage<Error>(HasSubstr("beyond the size limit")));
}

TEST(RequestRootKey, IsHkdfOfTheChatKeyAndSeed) {
  const RequestSeed seed = requestSeedFromOutpoint(std::string(64, 'b'), 1);
  const std::string chatKey = std::string(62, '0') + "2a";
  sdk::Bytes info = {'r', 'o', 'o', 't'};
  info.insert(info.end(), seed.begin(), seed.end());
  const std::string salt = "BrindleOakMemoryZ4";
  std::array<uint8_t, 32> expected;
  // The expected key is HKDF-SHA256 with the fixed salt string, the chat key bytes as input, and
  // "root" followed by the 36 seed bytes as info, giving 32 bytes out.
  hkdfSha256({reinterpret_cast<const uint8_t*>(salt.data()), salt.size()}, sdk::fromHex(chatKey), info, expected);
  EXPECT_EQ(deriveRequestRootKey(chatKey, seed).bytes, expected);
  // A different output index changes the seed, and so the key.
  EXPECT_NE(deriveRequestRootKey(chatKey, requestSeedFromOutpoint(std::string(64, 'b'), 2)).bytes, expected);
  EXPECT_THAT([] { deriveRequestRootKey("xyz", {}); }, ThrowsMessage<Error>("invalid hex string"));
}

class SealedResponse : public ::testing::Test {
 protected:
  const RootKey root_ = deriveRequestRootKey(std::string(63, '0') + "9", requestSeedFromOutpoint(kRequestId, 0));
  // The responder is the first escrow public key.
  const std::string responder_ = publicHex(escrowKeys(1))[0];
};

TEST_F(SealedResponse, OpensOnlyForItsRequestAndResponder) {
  const sdk::Bytes body = sealInferenceResponse(root_.span(), kRequestId, responder_, "The answer is 42.");
  EXPECT_EQ(openSealedResponse(root_.span(), kRequestId, responder_, body), "The answer is 42.");
  // The request id is compared as bytes, so upper-case hex opens the same body.
  EXPECT_EQ(openSealedResponse(root_.span(), "5E" + std::string(62, '1'), responder_, body), "The answer is 42.");

  const std::string otherRequest = "5e" + std::string(62, '2');
  // A response is bound to its request id, responder key and root key; changing any one of them
  // makes decryption fail.
  EXPECT_THAT([&] { openSealedResponse(root_.span(), otherRequest, responder_, body); },
              ThrowsMessage<Error>("The response could not be decrypted."));
  const std::string otherResponder = publicHex(escrowKeys(2))[1];
  EXPECT_THAT([&] { openSealedResponse(root_.span(), kRequestId, otherResponder, body); },
              ThrowsMessage<Error>("The response could not be decrypted."));
  const RootKey otherRoot = deriveRequestRootKey(std::string(63, '0') + "8", requestSeedFromOutpoint(kRequestId, 0));
  EXPECT_THAT([&] { openSealedResponse(otherRoot.span(), kRequestId, responder_, body); },
              ThrowsMessage<Error>("The response could not be decrypted."));
}

TEST_F(SealedResponse, BodyShapes) {
  const sdk::Bytes empty = sealInferenceResponse(root_.span(), kRequestId, responder_, "");
  // An empty answer still gives 33 bytes of envelope.
  ASSERT_EQ(empty.size(), 33u);
  EXPECT_EQ(openSealedResponse(root_.span(), kRequestId, responder_, empty), "");

  struct Case {
    sdk::Bytes body;
    std::string message;
  };
  sdk::Bytes badMagic = empty;
  // Byte 1 lies in the magic and byte 4 is the version, so these fail with format errors instead
  // of a decryption error.
  badMagic[1] = 'X';
  sdk::Bytes badVersion = empty;
  badVersion[4] = 2;
  for (const Case& c :
       std::vector<Case>{{sdk::Bytes(empty.begin(), empty.end() - 1), "not a private-inference envelope"},
                         {badMagic, "not a private-inference envelope"},
                         {badVersion, "unsupported envelope version"}}) {
    EXPECT_THAT([&] { openSealedResponse(root_.span(), kRequestId, responder_, c.body); },
                ThrowsMessage<Error>(c.message))
        << c.message;
  }
  // A request id that is not hex throws on the hex rather than failing decryption.
  EXPECT_THAT([&] { openSealedResponse(root_.span(), "x1", responder_, empty); },
              ThrowsMessage<Error>("invalid hex string"));
}

TEST_F(SealedResponse, MalformedUtf8BecomesReplacementCharacters) {
  const sdk::Bytes body = sealInferenceResponse(root_.span(), kRequestId, responder_, "ok \xff\xc3");
  // 0xff and the cut-off 0xc3 each become one U+FFFD, encoded as ef bf bd.
  EXPECT_EQ(openSealedResponse(root_.span(), kRequestId, responder_, body), "ok \xef\xbf\xbd\xef\xbf\xbd");
}

TEST(Utf8WithReplacement, MaximalSubpartsBecomeOneReplacementEach) {
  const std::string fffd = "\xef\xbf\xbd";
  struct Case {
    std::string in;
    std::string out;
  };
  // Each maximal invalid subpart becomes one U+FFFD. A truncated sequence gives one, while
  // overlong, surrogate and out-of-range forms give one per byte because their second byte is
  // already invalid.
  for (const Case& c : std::vector<Case>{
           {"plain ✓ €", "plain ✓ €"},
           {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
           {"a\x80"
            "b",
            "a" + fffd + "b"},
           {"\xe2\x82", fffd},  // truncated sequence: one replacement
           {"\xe2\x82"
            "A",
            fffd + "A"},                                     // the interrupting byte is kept
           {"\xc0\xaf", fffd + fffd},                        // overlong
           {"\xed\xa0\x80", fffd + fffd + fffd},             // surrogate
           {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
       }) {
    EXPECT_EQ(utf8WithReplacement({reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size()}), c.out)
        << sdk::toHex({reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size()});
  }
}

}  // namespace
}  // namespace tavro::inference
