// Request seeds, recipient ranking and selection, and the size budgets of
// sealed requests.
#include "inference/recipients.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inference/sealed_budget.h"
#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"

namespace tavro::inference {
namespace {

using ::testing::ThrowsMessage;

// Distinct 32-byte keys in no particular order.
std::vector<std::string> keys(size_t count, uint8_t salt) {
  // Checks the request seed built from an outpoint, which recipients selectRecipients picks for a
  // seed from a cohort and a window of escrow keys, and the size budgets of sealed requests. The
  // helpers compute expected results on their own. keys makes test keys, byRank orders keys by a
  // rank recomputed from the ranking tag, kSeed and the key bytes, and sorted gives the plain key
  // order in which selectRecipients returns its choice. Every selection test must therefore pass
  // kSeed.
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) {
    // Hashing the pair (salt, i) keeps the key sets of different salts apart; i is cut to a byte,
    // so counts above 256 would repeat keys.
    const uint8_t input[2] = {salt, static_cast<uint8_t>(i)};
    out.push_back(sdk::toHex(sdk::sha256(input)));
  }
  return out;
}

const RequestSeed kSeed = requestSeedFromOutpoint(std::string(64, 'c'), 7);

// Keys in rank order for kSeed, computed straight from the definition.
std::vector<std::string> byRank(std::vector<std::string> hexKeys) {
  const auto rank = [](const std::string& key) {
    // The rank is blake2b-256 over the tag, the 36 seed bytes and the 32 key bytes; a lower digest
    // ranks first.
    std::string message(kRankingTag);
    message.append(kSeed.begin(), kSeed.end());
    const sdk::Bytes bytes = sdk::fromHex(key);
    message.append(bytes.begin(), bytes.end());
    return sdk::blake2b256({reinterpret_cast<const uint8_t*>(message.data()), message.size()});
  };
  std::sort(hexKeys.begin(), hexKeys.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
  return hexKeys;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(RequestSeed, IdThenLittleEndianIndex) {
  const RequestSeed seed = requestSeedFromOutpoint("AB" + std::string(62, '0'), 0x01020304);
  // The 32 id bytes come first, then the index in little-endian order: 0x01020304 is written
  // 04030201, and the upper-case AB comes back lower case.
  EXPECT_EQ(sdk::toHex(seed), "ab" + std::string(62, '0') + "04030201");
  EXPECT_THAT([] { requestSeedFromOutpoint(std::string(63, '0'), 0); }, ThrowsMessage<Error>("invalid hex string"));
  EXPECT_THAT([] { requestSeedFromOutpoint("zz" + std::string(62, '0'), 0); },
              ThrowsMessage<Error>("invalid hex string"));
  // Hex is parsed before the length is checked: odd length and a bad digit report invalid hex,
  // while 62 valid digits (31 bytes) fail on length.
  EXPECT_THAT([] { requestSeedFromOutpoint(std::string(62, '0'), 0); },
              ThrowsMessage<Error>("transaction id must be 32 bytes"));
}

TEST(SelectRecipients, LargeCohortKeepsItsLowestRankedAndNoWindowKey) {
  const std::vector<std::string> cohort = keys(129, 1);
  const std::vector<std::string> window = keys(10, 2);
  const std::vector<std::string> chosen = selectRecipients(kSeed, cohort, window);
  // 129 cohort keys exceed the 128-recipient cap, so the 128 best-ranked cohort keys fill every
  // place and no window key gets in.
  std::vector<std::string> expected = byRank(cohort);
  expected.resize(128);
  EXPECT_EQ(chosen, sorted(expected));
}

TEST(SelectRecipients, SmallCohortIsToppedUpFromTheWindowInKeyOrder) {
  const std::vector<std::string> cohort = keys(3, 1);
  std::vector<std::string> window = keys(200, 2);
  window.push_back(cohort[0]);  // a cohort key seen in the window is not counted twice
  const std::vector<std::string> chosen = selectRecipients(kSeed, cohort, window);

  // The three cohort keys leave 125 places, filled by the best-ranked window keys. The cohort key
  // appended to the window is skipped, so it neither takes a second place nor displaces one of
  // these 125.
  std::vector<std::string> extras = byRank(keys(200, 2));
  extras.resize(125);
  std::vector<std::string> expected = cohort;
  expected.insert(expected.end(), extras.begin(), extras.end());
  EXPECT_EQ(chosen, sorted(expected));
  EXPECT_NE(byRank(chosen), chosen) << "key order, not rank order";
}

TEST(SelectRecipients, LetterCaseDuplicatesCountOnce) {
  const std::vector<std::string> base = keys(2, 3);
  std::string upper = base[0];
  // The upper-case copy in both lists is the same key as base[0], so the result holds just the two
  // lower-case keys.
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_EQ(selectRecipients(kSeed, std::vector<std::string>{base[0], upper, base[1]}, std::vector<std::string>{upper}),
            sorted(base));
}

TEST(SelectRecipients, MalformedKeys) {
  EXPECT_THAT([] { selectRecipients(kSeed, std::vector<std::string>{"0g" + std::string(62, '0')}); },
              ThrowsMessage<Error>("invalid hex string"));
  // Window keys are checked the same way as cohort keys: a 31-byte window key is refused even
  // though the cohort alone is valid.
  EXPECT_THAT([] { selectRecipients(kSeed, keys(1, 1), std::vector<std::string>{std::string(62, '0')}); },
              ThrowsMessage<Error>("escrow key must be 32 bytes"));
}

TEST(SealedBudget, PromptBytesAndPayloadBudget) {
  // One recipient costs 199 bytes of overhead, so 65,536 − 199 = 65,337. Each further recipient
  // costs 80 bytes more, so 128 recipients leave 65,337 − 127 × 80 = 55,177.
  EXPECT_EQ(maxSealedPromptBytes(1), 65'337u);
  EXPECT_EQ(maxSealedPromptBytes(128), 55'177u);
  EXPECT_EQ(maxSealedPromptBytes(1, 8'100), 7'901u);
  EXPECT_EQ(maxSealedPromptBytes(1, 1'000'000), 65'337u) << "the budget is capped at 65,536";
  // A budget below the 199-byte overhead yields 0, not a wrapped value.
  EXPECT_EQ(maxSealedPromptBytes(1, 100), 0u);

  // For 1 the payload budget is the full 65,536 bytes, and at 100 it is 0. The last check feeds
  // 80's budget of 8,100 into the prompt limit, giving 8,100 − 199 = 7,901 bytes.
  EXPECT_EQ(sealedPayloadBudget(1), 65'536u);
  EXPECT_EQ(sealedPayloadBudget(30), 64'600u);
  EXPECT_EQ(sealedPayloadBudget(80), 8'100u);
  EXPECT_EQ(sealedPayloadBudget(100), 0u);
  EXPECT_EQ(maxSealedPromptBytes(1, sealedPayloadBudget(80)), 7'901u);
}

}  // namespace
}  // namespace tavro::inference
