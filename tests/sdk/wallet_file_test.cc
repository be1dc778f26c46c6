// Hostile wallet files: every defect is an error, never a crash, a huge
// allocation or an unbounded key derivation.
#include <gtest/gtest.h>

#include <random>

#include "sdk/wallet/file_format.h"
#include "sdk/wallet/wallet_contents.h"
#include "sdk/wallet/wallet_store.h"
#include "wallet_fixture.h"

namespace tavro::sdk::testing {
namespace {

using wallet::decodeWalletFile;
using wallet::kDamagedFileMessage;

class WalletFileTest : public WalletTest {
 protected:
  // A real file with one account, and its bytes.
  Bytes validFile() {
    // A file written by a real wallet, so every case starts from bytes that open, which the
    // truncation test asserts first.
    auto wallet = makeWallet();
    createWithAccount(*wallet);
    return readFileBytes(mainFile());
  }
  // Opens `bytes` as the wallet file of a fresh folder; "" when it opens.
  std::string openFailure(const Bytes& bytes) {
    // The file is written with truncation in an inner scope, so the stream is flushed and closed
    // before the wallet reads it, and each call replaces the previous probe.
    std::filesystem::path folder = dir / "probe";
    std::filesystem::create_directories(folder);
    {
      std::ofstream out(folder / "main", std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Only walletOpen is called, so the node address is never used.
    auto wallet = makeWallet("ws://127.0.0.1:9", folder);
    return failure(wallet->walletOpen({kPassword}));
  }
};

// Writes value little-endian, low byte first; at + 4 must not exceed bytes.size().
void putU32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Header offsets: magic 8, version 2, kdf 1, passes 4, memory 4, salt 16, title length 2.
constexpr size_t kPassesAt = 11;
constexpr size_t kMemoryAt = 15;
constexpr size_t kTitleLengthAt = 35;
constexpr size_t kTitleAt = 37;

TEST_F(WalletFileTest, EveryTruncationIsRefused) {
  Bytes file = validFile();
  ASSERT_EQ(openFailure(file), "");
  // Every proper prefix, the empty one included, makes the decoder throw, while a single extra
  // trailing byte is refused at open with the damaged-file message.
  for (size_t length = 0; length < file.size(); ++length) {
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_THROW(decodeWalletFile(cut), Error) << length;
  }
  Bytes longer = file;
  longer.push_back(0);
  EXPECT_EQ(openFailure(longer), kDamagedFileMessage);
}

TEST_F(WalletFileTest, EveryFlippedByteIsRefused) {
  Bytes file = validFile();
  for (size_t at = 0; at < file.size(); ++at) {
    Bytes changed = file;
    // Toggles the lowest bit of one byte at a time; no position, header or payload, may open.
    changed[at] ^= 0x01;
    EXPECT_NE(openFailure(changed), "") << "byte " << at;
  }
}

TEST_F(WalletFileTest, OutOfRangeFieldsAreRefusedBeforeAnyWork) {
  Bytes file = validFile();
  // The accounts section length follows the title "Tavro", 5 bytes, so it sits at 42.
  const size_t accountsLengthAt = kTitleAt + std::string("Tavro").size();
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
  };
  const std::vector<Case> cases = {
      {"zero passes", kPassesAt, 0},
      {"huge passes", kPassesAt, 0xffffffff},
      {"no memory", kMemoryAt, 0},
      {"4 TiB of memory", kMemoryAt, 0xffffffff},
      {"section longer than the file", accountsLengthAt, 0xffffffff},
      {"section too short for a seal", accountsLengthAt, 8},
  };
  for (const auto& c : cases) {
    Bytes changed = file;
    putU32(changed, c.at, c.value);
    EXPECT_EQ(openFailure(changed), kDamagedFileMessage) << c.name;
  }
  Bytes longTitle = file;
  // A title length of 0xffff claims far more bytes than the file holds.
  longTitle[kTitleLengthAt] = 0xff;
  longTitle[kTitleLengthAt + 1] = 0xff;
  EXPECT_EQ(openFailure(longTitle), kDamagedFileMessage);

  Bytes newer = file;
  // Byte 8 is the first version byte, right after the 8-byte magic; a higher version gets its own
  // message instead of the damaged-file one.
  newer[8] = 2;
  EXPECT_EQ(openFailure(newer), "The wallet file was written by a newer version of Tavro Wallet.");
}

TEST_F(WalletFileTest, GarbageIsRefused) {
  // A fixed seed keeps the noise the same on every run.
  std::mt19937 random(7);
  EXPECT_EQ(openFailure({}), kDamagedFileMessage);
  // The sizes fall on both sides of the 37-byte header, so noise is refused whether or not it is
  // long enough to hold a header.
  for (size_t size : {1, 37, 200, 5000}) {
    Bytes noise(size);
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    EXPECT_EQ(openFailure(noise), kDamagedFileMessage) << size;
  }
  // The right magic followed by noise.
  Bytes magicThenNoise(wallet::kFileMagic.begin(), wallet::kFileMagic.end());
  for (int i = 0; i < 300; ++i) magicThenNoise.push_back(static_cast<uint8_t>(random()));
  // Only a non-empty error is required here, since the header fields read from noise can fail in
  // several ways.
  EXPECT_NE(openFailure(magicThenNoise), "");
}

TEST(WalletSectionsTest, KeyDataWithHostileCountsIsRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"count beyond the data", {0xff, 0xff, 0xff, 0xff}},
      {"string longer than the data", {1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"trailing bytes", {0, 0, 0, 0, 1}},
  };
  // Each count or length that promises more data than exists, and any unread trailing byte, must
  // throw an Error.
  for (const auto& c : cases) EXPECT_THROW(wallet::decodeKeyData(c.bytes), Error) << c.name;

  // Empty text, a list, an object without accounts, an accounts object and an account with a
  // numeric id must each be refused.
  for (const char* json : {"", "[]", "{}", "{\"accounts\":{}}", "{\"accounts\":[{\"id\":1}]}"}) {
    std::string text(json);
    EXPECT_THROW(wallet::decodeAccounts(Bytes(text.begin(), text.end())), Error) << json;
  }
}

}  // namespace
}  // namespace tavro::sdk::testing
