/*
 * These tests check hex conversion, SHA-256, BLAKE2b-256 (plain, keyed and incremental),
 * HMAC-SHA512 (one-shot and with a reused object) against fixed digests, and Base58 with and
 * without its checksum. The bytes helper views text as bytes without copying, and each malformed
 * input must throw Error.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/base58.h"
#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"

namespace tavro::sdk {
namespace {

// The span points into the text, so the text must outlive it. Here every caller passes a literal.
std::span<const uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Hex, RoundTripsAndAcceptsUpperCase) {
  const Bytes data = {0x00, 0x01, 0xab, 0xff};
  EXPECT_EQ(toHex(data), "0001abff");
  EXPECT_EQ(fromHex("0001ABff"), data);
  EXPECT_EQ(fromHex(""), Bytes{});
  // fromHexFixed needs exactly 2 * N hex characters. Lines below reject both longer and shorter
  // text.
  EXPECT_EQ((fromHexFixed<2>("beef")), (std::array<uint8_t, 2>{0xbe, 0xef}));
}

TEST(Hex, RejectsMalformedText) {
  // Bad hex: odd length, non-hex letters, spaces at either end, a "0x" prefix and non-ASCII bytes.
  for (const std::string_view bad : {"abc", "0g", "zz", " 00", "00 ", "0x00", "\xc3\xa9"}) {
    EXPECT_THROW(fromHex(bad), Error) << bad;
  }
  EXPECT_THROW(fromHexFixed<2>("beefee"), Error);
  EXPECT_THROW(fromHexFixed<2>("be"), Error);
}

TEST(Hash, MatchesPublishedDigests) {
  EXPECT_EQ(toHex(sha256(bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(toHex(blake2b256(bytes(""))), "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8");
  // RFC 4231 cases 2 and 6 (a key longer than the block size is hashed first).
  EXPECT_EQ(toHex(hmacSha512(bytes("Jefe"), bytes("what do ya want for nothing?"))),
            "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
            "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737");
  // 131 bytes is more than SHA-512's 128-byte block.
  const Bytes longKey(131, 0xaa);
  EXPECT_EQ(toHex(hmacSha512(longKey, bytes("Test Using Larger Than Block-Size Key - Hash Key First"))),
            "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
            "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598");
}

TEST(Hash, ReusedHmacKeepsItsKey) {
  HmacSha512 hmac(bytes("Jefe"));
  Hash64 first, second;
  // compute hashes its two parts as one message. A second call on the same object must give the
  // same result, so the key survives a computation.
  hmac.compute(bytes("what do ya "), bytes("want for nothing?"), first);
  hmac.compute(bytes("what do ya want for nothing?"), {}, second);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, hmacSha512(bytes("Jefe"), bytes("what do ya want for nothing?")));
}

TEST(Hash, IncrementalAndKeyedBlake2b) {
  const Bytes key(32, 0x42);
  Blake2b256 incremental(key);
  // update returns the object itself, so calls chain, and the keyed result must differ from the
  // unkeyed one.
  incremental.update(bytes("hello ")).update(bytes("world"));
  const Hash32 keyed = incremental.finish();
  EXPECT_EQ(keyed, blake2b256(bytes("hello world"), key));
  EXPECT_NE(keyed, blake2b256(bytes("hello world")));
  // A BLAKE2b key longer than 64 bytes is refused.
  EXPECT_THROW(blake2b256(bytes("x"), Bytes(65, 1)), Error);
}

TEST(Base58, EncodesLeadingZerosAndChecksum) {
  EXPECT_EQ(base58Encode(bytes("Hello World!")), "2NEpo7TZRRrLZSi2U");
  // Each leading zero byte becomes one '1'.
  EXPECT_EQ(base58Encode(Bytes{0, 0, 1}), "112");
  EXPECT_EQ(base58Decode("112"), (Bytes{0, 0, 1}));
  EXPECT_EQ(base58Decode(""), Bytes{});
  const Bytes data = {0, 1, 2, 3, 255};
  EXPECT_EQ(base58CheckDecode(base58CheckEncode(data)), data);
  std::string text = base58CheckEncode(data);
  // Changing the last character breaks the checksum.
  text.back() = text.back() == '2' ? '3' : '2';
  EXPECT_THROW(base58CheckDecode(text), Error);
  for (const std::string_view bad : {"0", "O", "I", "l", "abc+", "\xff"}) EXPECT_THROW(base58Decode(bad), Error) << bad;
  // Text one character over kMaxBase58Length is refused before decoding.
  EXPECT_THROW(base58Decode(std::string(kMaxBase58Length + 1, '2')), Error);
}

}  // namespace
}  // namespace tavro::sdk
