// Reading miners' escrow keys and model capabilities from coinbase payloads.
#include "inference/coinbase_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/hex.h"

namespace tavro::inference {
namespace {

// Is 64 lower-case hex characters; the escrow key always comes back in this form even when tagged
// in upper case.
const std::string kKey = std::string(32, 'a') + std::string(32, '7');
const std::string kModelA = "bd34568cd89f5f19c6c3a6e1a61b929bc868709409eaad8e672d85f3c1eb5710";
const std::string kModelB = "fa2f13be0850e26c5ce86c7ac79da85e300c1da8b3290f9a18d47105f1f2140a";

// A coinbase payload: 19 bytes of header, then the tag text.
std::string payload(const std::string& text) {
  const std::string head(19, '\x01');
  const std::string all = head + text;
  // The tag functions take the payload as hex text, so the "zz" prefix used later makes the whole
  // payload unreadable.
  return sdk::toHex({reinterpret_cast<const uint8_t*>(all.data()), all.size()});
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(CoinbaseTags, TagValueRunsToTheNextSlashTrimmed) {
  // The value stops at the next "/", and its spaces and tabs are trimmed. When a tag repeats, the
  // first one wins. A present but empty tag yields "", while a missing tag yields nullopt.
  EXPECT_EQ(coinbaseTagValue(payload("/miner/escrow:  abc \t/ai:cap:x"), "/escrow:"), "abc");
  EXPECT_EQ(coinbaseTagValue(payload("/escrow:first/escrow:second"), "/escrow:"), "first");
  EXPECT_EQ(coinbaseTagValue(payload("/escrow:"), "/escrow:"), "");
  EXPECT_FALSE(coinbaseTagValue(payload("/pool/"), "/escrow:"));
  EXPECT_FALSE(coinbaseTagValue("zz" + payload("/escrow:abc"), "/escrow:"));
  // The tag must lie past the 19-byte head to count.
  EXPECT_FALSE(coinbaseTagValue(sdk::toHex(sdk::Bytes{'/', 'e', 's', 'c', 'r', 'o', 'w', ':', 'a'}), "/escrow:"));
}

TEST(CoinbaseTags, EscrowKeyAndCapabilities) {
  const std::string tagged =
      payload("/tavro-devnet/escrow:" + upper(kKey) + "/ai:cap: " + kModelA + " ," + upper(kModelB));
  EXPECT_EQ(coinbaseEscrowKey(tagged), kKey);
  EXPECT_EQ(coinbaseCapabilities(tagged), (std::vector<std::string>{kModelA, kModelB}));
  // The model is matched regardless of case; an unlisted model yields nullopt.
  EXPECT_EQ(escrowKeyIfCapable(tagged, upper(kModelB)), kKey);
  EXPECT_FALSE(escrowKeyIfCapable(tagged, std::string(64, '0')));

  // A key one character short is refused rather than returned.
  EXPECT_FALSE(coinbaseEscrowKey(payload("/escrow:" + kKey.substr(1))));
  EXPECT_FALSE(escrowKeyIfCapable(payload("/ai:cap:" + kModelA), kModelA)) << "no escrow key, nothing to seal to";
}

TEST(CoinbaseTags, OneMalformedCapabilityVoidsTheList) {
  // A short entry, a trailing comma, an empty entry and a non-hex entry each empty the whole list,
  // so no escrow key is returned either.
  for (const std::string& list : {kModelA + "," + kModelB.substr(1), kModelA + ",", kModelA + ",,", kModelA + ",zz"}) {
    const std::string tagged = payload("/escrow:" + kKey + "/ai:cap:" + list);
    EXPECT_TRUE(coinbaseCapabilities(tagged).empty()) << list;
    EXPECT_FALSE(escrowKeyIfCapable(tagged, kModelA)) << list;
  }
}

}  // namespace
}  // namespace tavro::inference
