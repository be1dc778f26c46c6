/*
 * These tests check CashAddr text against a vector table in a data file, then the address layer
 * built on it. The checks cover the checksum polynomial, the effect of changing any single
 * character, malformed text, the mapping from network id to prefix, and Address round trips with
 * their version and payload-length rules. loadVectors turns the markdown tables into checksum-only
 * texts and into encoded triples of prefix, version-byte-plus-payload and text. Each triple is
 * both encoded and decoded, with decoding given upper-case input. Rejections throw Error, and
 * Address rejections give messages starting with "Invalid address".
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "sdk/address.h"
#include "sdk/cashaddr.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/keys.h"
#include "sdk/network.h"
#include "key_vectors.h"

namespace tavro::sdk {
namespace {

struct EncodedVector {
  std::string prefix;
  // The first byte is type << 3 combined with a 3-bit size code taken from the payload length.
  Bytes data;  // version byte + payload
  std::string text;
};

struct CashAddrVectors {
  std::vector<std::string> checksumOnly;
  std::vector<EncodedVector> encoded;
};

// Reads the tables of sections 3 (checksum only), 4 and 5 (encodings).
CashAddrVectors loadVectors() {
  // The section number is the single digit after "## ". A data row must start with "| " and
  // contain a backtick, which skips header and separator rows.
  CashAddrVectors out;
  int section = 0;
  const std::map<int, uint8_t> sizeBits = {{20, 0}, {24, 1}, {28, 2}, {32, 3}, {40, 4}, {48, 5}, {56, 6}, {64, 7}};
  for (const std::string& line : testing::dataLines(testing::readDataFile("cashaddr-vectors.md"))) {
    if (line.starts_with("## ")) section = line[3] - '0';
    if (!line.starts_with("| ") || line.find('`') == std::string::npos) continue;
    std::vector<std::string> cells;
    // The lookahead stops each cell at the next '|' without consuming it, so neighbouring cells
    // share their separators. "| a | b |" gives the cells "a" and "b", trimmed.
    const std::regex cell(R"(\|\s*([^|]*?)\s*(?=\|))");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), cell); it != std::sregex_iterator(); ++it) {
      cells.push_back((*it)[1]);
    }
    // Strips the first and last character, which are the backticks around a quoted cell.
    auto unquote = [](std::string s) { return s.substr(1, s.size() - 2); };
    if (section == 3) {
      out.checksumOnly.push_back(unquote(cells.at(1)));
    } else if (section == 4 || section == 5) {
      EncodedVector v;
      v.prefix = cells.at(0);
      const int type = std::stoi(cells.at(1));
      // Section 4 rows keep the payload in the third cell and section 5 rows in the fourth. The
      // text is always the last cell.
      const std::string payloadHex = section == 4 ? cells.at(2) : cells.at(3);
      const Bytes payload = fromHex(payloadHex);
      // For example, type 1 with a 32-byte payload gives 1 << 3 | 3 = 11. sizeBits.at throws for a
      // length missing from the table, so an unexpected row fails loudly.
      v.data.push_back(static_cast<uint8_t>(type << 3 | sizeBits.at(static_cast<int>(payload.size()))));
      v.data.insert(v.data.end(), payload.begin(), payload.end());
      v.text = unquote(cells.back());
      out.encoded.push_back(v);
    }
  }
  return out;
}

std::string upper(std::string text) {
  // The cast to unsigned char keeps std::toupper defined for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(CashAddr, PassesPublishedVectors) {
  const CashAddrVectors vectors = loadVectors();
  // Fixed counts make a parser that drops rows fail here rather than pass on fewer vectors.
  ASSERT_EQ(vectors.checksumOnly.size(), 5u);
  ASSERT_EQ(vectors.encoded.size(), 38u);
  for (const std::string& text : vectors.checksumOnly) {
    EXPECT_TRUE(cashAddrChecksumValid(text)) << text;
    EXPECT_TRUE(cashAddrChecksumValid(upper(text))) << text;
  }
  for (const EncodedVector& v : vectors.encoded) {
    EXPECT_EQ(cashAddrEncode(v.prefix, v.data), v.text);
    // Decoding upper-case text must still give the lower-case prefix and the same bytes.
    const CashAddrText decoded = cashAddrDecode(upper(v.text));
    EXPECT_EQ(decoded.prefix, v.prefix);
    EXPECT_EQ(decoded.data, v.data) << v.text;
  }
}

TEST(CashAddr, PolyModOverPrefixIsZeroForValidText) {
  // "prefix:x64nx6hz": lower 5 bits of the prefix, a 0, then the groups.
  const std::string_view alphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
  Bytes values;
  for (char c : std::string_view("prefix")) values.push_back(static_cast<uint8_t>(c) & 0x1f);
  values.push_back(0);
  for (char c : std::string_view("x64nx6hz")) values.push_back(static_cast<uint8_t>(alphabet.find(c)));
  // A valid text makes the polynomial come out to zero.
  EXPECT_EQ(cashAddrPolyMod(values), 0u);
  // Flipping the low bit of the last 5-bit group must make it nonzero.
  values.back() ^= 1;
  EXPECT_NE(cashAddrPolyMod(values), 0u);
}

TEST(CashAddr, AnyChangedCharacterFailsTheChecksum) {
  const CashAddrVectors vectors = loadVectors();
  std::vector<std::string> texts = vectors.checksumOnly;
  for (const EncodedVector& v : vectors.encoded) texts.push_back(v.text);
  const std::string_view alphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
  for (const std::string& text : texts) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ':') continue;
      std::string changed = text;
      if (i < text.find(':')) {
        // Swapping 'a' and 'b' always gives a different letter.
        changed[i] = text[i] == 'a' ? 'b' : 'a';  // a prefix letter
      } else {
        // Moves 1 + i % 31 places around the 32-letter alphabet, a step from 1 to 31 that never
        // returns the same letter. For example, i = 10 steps 11 places.
        changed[i] = alphabet[(alphabet.find(text[i]) + 1 + i % 31) % 32];
      }
      EXPECT_FALSE(cashAddrChecksumValid(changed)) << changed;
    }
  }
}

TEST(CashAddr, RejectsMalformedText) {
  const std::string good = "prefix:x64nx6hz";
  // The string with an embedded NUL is given an explicit length of 16 so that the NUL stays in.
  // The last case goes past kMaxCashAddrLength.
  const std::string cases[] = {
      "",
      ":x64nx6hz",                 // no prefix
      "prefixx64nx6hz",            // no separator
      "Prefix:x64nx6hz",           // mixed case
      "prefix:x64nX6hz",           // mixed case
      "prefix:x64nx6hb",           // 'b' is not in the alphabet
      "prefix:x64n",               // shorter than a checksum
      "pre-fix:x64nx6hz",          // bad prefix character
      "prefix:x64nx6hz\xc3\xa9",   // non-ASCII
      std::string("prefix:x64n\0x6hz", 16),
      "prefix:" + std::string(kMaxCashAddrLength, 'q'),
  };
  EXPECT_TRUE(cashAddrChecksumValid(good));
  for (const std::string& bad : cases) {
    EXPECT_FALSE(cashAddrChecksumValid(bad)) << bad;
    // Both the boolean check and the decoder must reject each case.
    EXPECT_THROW(cashAddrDecode(bad), Error) << bad;
  }
}

TEST(Network, PrefixesByNetworkId) {
  // Every testnet id with a numeric suffix shares one prefix. The bad ids show that matching is
  // case-sensitive, that the suffix must be all digits and that trailing spaces are not trimmed.
  const std::pair<std::string, std::string> known[] = {
      {"mainnet", "tavro"},        {"testnet", "tavrotest"}, {"testnet-10", "tavrotest"},
      {"testnet-11", "tavrotest"}, {"simnet", "tavrosim"},   {"devnet", "tavrodev"},
  };
  for (const auto& [id, prefix] : known) EXPECT_EQ(addressPrefixFor(id), prefix) << id;
  for (const std::string_view bad : {"", "Mainnet", "testnet-", "testnet-x", "testnet-1a", "regtest", "mainnet "}) {
    EXPECT_THROW(addressPrefixFor(bad), Error) << bad;
  }
}

TEST(Address, RoundTripsOnEveryNetwork) {
  const PrivateKey key("b7e200be023d6c97e7e8f602a621915d455948d5b475ab4191cd9ebb7bc7374a");
  for (const std::string_view network : {"mainnet", "testnet-10", "simnet", "devnet"}) {
    const Address address = key.toAddress(network);
    const std::string text = address.toString();
    EXPECT_EQ(text.substr(0, text.find(':')), addressPrefixFor(network));
    // 1 version byte plus a 32-byte key is 264 bits, which makes 53 five-bit groups. With 8
    // checksum characters that gives 61.
    EXPECT_EQ(text.size() - text.find(':') - 1, 61u);
    const Address parsed(text);
    EXPECT_EQ(parsed, address);
    EXPECT_EQ(parsed.version(), AddressVersion::PubKey);
    EXPECT_EQ(parsed.payload(), Bytes(key.xOnlyPublicKey().begin(), key.xOnlyPublicKey().end()));
    // Upper-case input parses, and output is always lower-case.
    EXPECT_EQ(Address(upper(text)).toString(), text);  // upper-case input, lower-case output
    EXPECT_TRUE(Address::validate(text));
  }
}

TEST(Address, VersionsAndPayloadLengths) {
  // PubKeyEcdsa takes 33 bytes and PubKey takes 32. An unknown version number or a prefix that is
  // not a network prefix is refused at construction.
  const Bytes key32(32, 0x11), key33(33, 0x02), key20(20, 0x33);
  EXPECT_EQ(Address("tavro", AddressVersion::PubKeyEcdsa, key33).payload(), key33);
  EXPECT_EQ(Address(Address("tavro", AddressVersion::ScriptHash, key32).toString()).version(),
            AddressVersion::ScriptHash);
  EXPECT_THROW(Address("tavro", AddressVersion::PubKey, key33), Error);
  EXPECT_THROW(Address("tavro", AddressVersion::PubKeyEcdsa, key32), Error);
  EXPECT_THROW(Address("tavro", static_cast<AddressVersion>(2), key32), Error);
  EXPECT_THROW(Address("bitcoincash", AddressVersion::PubKey, key32), Error);

  // Well-formed base32 text whose content is not an address.
  Bytes unknownVersion = {2};
  unknownVersion.insert(unknownVersion.end(), key32.begin(), key32.end());
  Bytes shortKey = {0};
  shortKey.insert(shortKey.end(), key20.begin(), key20.end());
  Bytes pubKeyWith33 = {0};
  pubKeyWith33.insert(pubKeyWith33.end(), key33.begin(), key33.end());
  Bytes schnorrKey = {0};
  schnorrKey.insert(schnorrKey.end(), key32.begin(), key32.end());
  const std::string cases[] = {
      cashAddrEncode("tavro", unknownVersion), cashAddrEncode("tavro", shortKey),
      cashAddrEncode("tavro", pubKeyWith33),   cashAddrEncode("tavro", Bytes{}),
      cashAddrEncode("tavrox", schnorrKey),    "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(Address::validate(text)) << text;
    // Parsing must throw Error with an "Invalid address" message instead of building an Address.
    try {
      Address parsed(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const Error& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with("Invalid address")) << e.what();
    }
  }
  // The same bytes under a known prefix are valid, so the "tavrox" case failed only because of its
  // prefix.
  EXPECT_TRUE(Address::validate(cashAddrEncode("tavrodev", schnorrKey)));
}

}  // namespace
}  // namespace tavro::sdk
