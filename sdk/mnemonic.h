// BIP-39 recovery phrases over the English word list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sdk/secure_memory.h"

namespace tavro::sdk {

class Mnemonic {
 public:
  // A new phrase of 12 or 24 words from the system's random source; throws
  // tavro::Error for any other word count.
  static Mnemonic random(int wordCount = 24);

  // The phrase for `entropy` (16, 20, 24, 28 or 32 bytes); throws otherwise.
  static Mnemonic fromEntropy(std::span<const uint8_t> entropy);

  // True only for 12 or 24 English words, each separated by one space, whose
  // checksum holds: the phrases a wallet can be made from. The caller has
  // already trimmed the text and folded runs of white space. Never throws.
  static bool validate(std::string_view phrase) noexcept;

  // Takes a phrase of any standard length (12, 15, 18, 21 or 24 words) with
  // a valid checksum. Throws tavro::Error ("Invalid recovery phrase.")
  // otherwise; the message never contains the phrase.
  explicit Mnemonic(std::string phrase);

  // The words separated by single spaces.
  const std::string& phrase() const { return phrase_.str(); }

  // The 64-byte BIP-39 seed (PBKDF2-HMAC-SHA512, 2048 rounds, salt
  // "mnemonic" + passphrase) as 128 lower-case hex characters. The passphrase
  // must be ASCII (where normalisation is the identity); throws otherwise.
  std::string toSeed(std::string_view passphrase = "") const;

  // The same seed as bytes.
  SecretArray<64> seedBytes(std::string_view passphrase = "") const;

 private:
  SecretString phrase_;
};

}  // namespace tavro::sdk
