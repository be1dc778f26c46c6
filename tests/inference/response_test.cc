// Reading inference responses: accepted payload lengths, the multihash check,
// CID v0 text and gateway addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/response_payload.h"
#include "sdk/hash.h"
#include "sdk/hex.h"

namespace tavro::inference {
namespace {

// Checks parseInferenceResult, which reads a hex response payload into the request hash and the
// CID v0 text of its multihash. It returns no value instead of throwing on any rejected input.
// base58Encode and ipfsUrl supply the text forms. kRequestHex is upper case to show that the
// parsed hash comes back lower case.
const std::string kRequestHex = "AB" + std::string(62, '1');

// A response payload of `length` bytes naming kRequestHex, with a valid
// multihash of the SHA-256 of "answer".
sdk::Bytes response(size_t length, uint8_t count = 0) {
  // Bytes 0 to 31 hold the request id, 32 to 39 stay zero, 40 and 41 hold the multihash prefix, 42
  // to 73 the digest, and byte 174 a count when the payload is longer than 174 bytes.
  sdk::Bytes payload(length, 0);
  const sdk::Bytes request = sdk::fromHex(kRequestHex);
  std::copy(request.begin(), request.end(), payload.begin());
  payload[40] = 0x12;
  payload[41] = 0x20;
  const std::string answer = "answer";
  const sdk::Hash32 digest = sdk::sha256({reinterpret_cast<const uint8_t*>(answer.data()), answer.size()});
  std::copy(digest.begin(), digest.end(), payload.begin() + 42);
  if (length > 174) payload[174] = count;
  return payload;
}

TEST(InferenceResult, AcceptedLengths) {
  struct Case {
    size_t length;
    uint8_t count;
    bool accepted;
  };
  // Payloads of 78, 142 and 174 bytes are accepted. Past 174 the length must be 175 + 97 × count
  // with a matching count byte, so 272 needs count 1 and 369 needs count 2.
  for (const Case& c : std::vector<Case>{{77, 0, false},
                                         {78, 0, true},
                                         {79, 0, false},
                                         {142, 0, true},
                                         {174, 0, true},
                                         {175, 0, false},
                                         {272, 1, true},
                                         {272, 2, false},
                                         {272, 0, false},
                                         {369, 2, true}}) {
    EXPECT_EQ(parseInferenceResult(sdk::toHex(response(c.length, c.count))).has_value(), c.accepted)
        << c.length << " bytes, count " << int(c.count);
  }
}

TEST(InferenceResult, ReadsRequestAndCid) {
  // A 0x prefix is accepted; the CID is 46 base58 characters starting with Qm, and the gateway
  // address is the base, /ipfs/, then the CID.
  const auto result = parseInferenceResult("0x" + sdk::toHex(response(78)));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->requestHashHex, "ab" + std::string(62, '1'));
  EXPECT_EQ(result->cidV0.size(), 46u);
  EXPECT_EQ(result->cidV0.substr(0, 2), "Qm");
  EXPECT_EQ(ipfsUrl(result->cidV0, "http://127.0.0.1:8080"), "http://127.0.0.1:8080/ipfs/" + result->cidV0);
}

TEST(InferenceResult, RejectsOtherMultihashesAndBadHex) {
  for (size_t byte : {40, 41}) {
    sdk::Bytes payload = response(78);
    // Changing either prefix byte rejects the payload, since only this multihash form is read.
    payload[byte] ^= 0x01;
    EXPECT_FALSE(parseInferenceResult(sdk::toHex(payload))) << "byte " << byte;
  }
  // Odd-length hex, bad digits and the empty string all give no result.
  EXPECT_FALSE(parseInferenceResult(sdk::toHex(response(78)) + "0"));
  EXPECT_FALSE(parseInferenceResult("zz" + sdk::toHex(response(78)).substr(2)));
  EXPECT_FALSE(parseInferenceResult(""));
}

TEST(Base58, BitcoinAlphabetWithLeadingZeros) {
  struct Case {
    std::string hex;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{"", ""},
                                         {"00", "1"},
                                         {"0000", "11"},
                                         {"00000001", "1112"},
                                         {"61", "2g"},
                                         {"626262", "a3gV"},
                                         {"0000287fb4cd", "11233QC4"},
                                         {"ffffffff", "7YXq9G"}}) {
    // Each leading zero byte becomes one '1' and the rest is converted as one big number, so empty
    // input gives empty text.
    EXPECT_EQ(base58Encode(sdk::fromHex(c.hex)), c.text) << c.hex;
  }
  // The CID v0 text of the SHA-256 multihash of empty content.
  EXPECT_EQ(base58Encode(sdk::fromHex("1220e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")),
            "QmdfTbBqBPQ7VNxZEYEj14VmRuZBkqFbiwReogJgS1zR1n");
}

}  // namespace
}  // namespace tavro::inference
