/*
 * Creates, checks and stretches BIP-39 recovery phrases over the English word list. A phrase is
 * made from entropy by appending the leading bits of its SHA-256 and reading the result as 11-bit
 * word indexes. Checking reverses that: it rebuilds the entropy from the indexes and compares the
 * checksum bits. Every Mnemonic is checked when constructed. Seeds come from PBKDF2-HMAC-SHA512
 * with 2048 rounds over the phrase, salted with "mnemonic" plus the passphrase.
 */
#include "sdk/mnemonic.h"

#include <openssl/evp.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "sdk/bip39_english.h"
#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/random.h"

namespace tavro::sdk {

namespace {

constexpr size_t kMaxWordLength = 8;
constexpr size_t kMaxWords = 24;

std::optional<uint16_t> indexOfWord(std::string_view word) {
  // Binary search, so the list must be sorted; an exact match is still required after lower_bound.
  const auto it = std::lower_bound(kBip39English.begin(), kBip39English.end(), word);
  if (it == kBip39English.end() || *it != word) return std::nullopt;
  return static_cast<uint16_t>(it - kBip39English.begin());
}

// The number of words when `phrase` is a standard-length BIP-39 phrase with a
// valid checksum, else 0.
size_t checkedWordCount(std::string_view phrase) {
  // Caps the work on long input: 24 words of at most 8 letters, each with a separator, is 216
  // characters.
  if (phrase.size() > kMaxWords * (kMaxWordLength + 1)) return 0;
  std::vector<uint16_t> indexes;
  indexes.reserve(kMaxWords);
  size_t start = 0;
  while (true) {
    const size_t space = phrase.find(' ', start);
    // Splits on single spaces only: a doubled, leading or trailing space yields an empty word,
    // which no list entry matches.
    const std::string_view word = phrase.substr(start, space == std::string_view::npos ? space : space - start);
    const std::optional<uint16_t> index = indexOfWord(word);
    if (!index || indexes.size() == kMaxWords) return 0;
    indexes.push_back(*index);
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  const size_t words = indexes.size();
  // Only 12, 15, 18, 21 and 24 words pass here; validate narrows that further to 12 or 24.
  if (words < 12 || words % 3 != 0) return 0;

  // 11 bits per word: entropy bits followed by words/3 checksum bits.
  const size_t totalBits = words * 11;
  const size_t checksumBits = words / 3;
  // For 24 words this is 264 bits, 8 checksum bits and 32 entropy bytes; for 12 words it is 132, 4
  // and 16.
  const size_t entropyBytes = (totalBits - checksumBits) / 8;
  SecretArray<33> bits;  // entropy (at most 32 bytes) + checksum byte
  for (size_t i = 0; i < words; ++i) {
    for (size_t b = 0; b < 11; ++b) {
      if (indexes[i] & (1u << (10 - b))) {
        const size_t bit = i * 11 + b;
        bits.bytes[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
      }
    }
  }
  std::fill(indexes.begin(), indexes.end(), uint16_t{0});
  const Hash32 digest = sha256(std::span<const uint8_t>(bits.data(), entropyBytes));
  // Keeps the top checksumBits bits of a byte: 4 bits give 0xf0, 8 give 0xff.
  const uint8_t mask = static_cast<uint8_t>(0xff << (8 - checksumBits));
  return (digest[0] & mask) == (bits.bytes[entropyBytes] & mask) ? words : 0;
}

}  // namespace

Mnemonic Mnemonic::random(int wordCount) {
  if (wordCount != 12 && wordCount != 24) throw Error("A recovery phrase has 12 or 24 words.");
  SecretArray<32> entropy;
  const size_t bytes = wordCount == 12 ? 16 : 32;
  randomBytes(std::span<uint8_t>(entropy.data(), bytes));
  return fromEntropy(std::span<const uint8_t>(entropy.data(), bytes));
}

Mnemonic Mnemonic::fromEntropy(std::span<const uint8_t> entropy) {
  if (entropy.size() < 16 || entropy.size() > 32 || entropy.size() % 4 != 0) {
    throw Error("Recovery phrase entropy must be 16, 20, 24, 28 or 32 bytes.");
  }
  SecretArray<33> bits;
  std::copy(entropy.begin(), entropy.end(), bits.bytes.begin());
  bits.bytes[entropy.size()] = sha256(entropy)[0];
  // Three words per 32 entropy bits: 16 bytes give 12 words and 32 give 24.
  const size_t words = entropy.size() * 8 / 32 * 3;
  std::string phrase;
  phrase.reserve(words * (kMaxWordLength + 1));
  for (size_t i = 0; i < words; ++i) {
    uint16_t index = 0;
    for (size_t b = 0; b < 11; ++b) {
      const size_t bit = i * 11 + b;
      index = static_cast<uint16_t>((index << 1) | ((bits.bytes[bit / 8] >> (7 - bit % 8)) & 1));
    }
    if (i > 0) phrase.push_back(' ');
    phrase.append(kBip39English[index]);
  }
  // Goes through the checking constructor, so a freshly generated phrase is verified too.
  Mnemonic out(std::move(phrase));
  return out;
}

bool Mnemonic::validate(std::string_view phrase) noexcept {
  const size_t words = checkedWordCount(phrase);
  return words == 12 || words == 24;
}

Mnemonic::Mnemonic(std::string phrase) : phrase_(std::move(phrase)) {
  if (checkedWordCount(phrase_.view()) == 0) throw Error("Invalid recovery phrase.");
}

SecretArray<64> Mnemonic::seedBytes(std::string_view passphrase) const {
  // Refusing every byte of 0x80 and above leaves only ASCII, where no Unicode normalisation
  // question arises for the salt.
  if (std::any_of(passphrase.begin(), passphrase.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    throw Error("The passphrase must be plain ASCII text.");
  }
  SecretString salt("mnemonic" + std::string(passphrase));
  SecretArray<64> seed;
  const std::string& words = phrase_.str();
  if (PKCS5_PBKDF2_HMAC(words.data(), static_cast<int>(words.size()),
                        reinterpret_cast<const unsigned char*>(salt.str().data()), static_cast<int>(salt.str().size()),
                        2048, EVP_sha512(), static_cast<int>(seed.size()), seed.data()) != 1) {
    throw Error("The recovery phrase seed could not be computed.");
  }
  return seed;
}

std::string Mnemonic::toSeed(std::string_view passphrase) const { return toHex(seedBytes(passphrase).span()); }

}  // namespace tavro::sdk
