/*
 * Derives one wallet account's keys from a recovery phrase: the words are joined by single spaces,
 * turned into a BIP-39 seed, and the seed into a BIP-32 master private key held as secret text.
 * Both key generators come from that text. deriveSigningKeys walks receive and change indices
 * together, filing each key under its address until the requested depth is reached and every
 * account address has been met. uncoveredEntriesMessage words the refusal given when coins lie on
 * addresses outside that set.
 */
#include "engine/keys/key_derivation.h"

#include <set>

#include "sdk/bip32.h"
#include "sdk/mnemonic.h"
#include "sdk/secure_memory.h"

namespace tavro::engine {
namespace {

// The words of `phrase` joined by single spaces, as the SDK takes them.
std::string foldedWords(std::string_view phrase) {
  constexpr std::string_view kBlanks = " \t\n\r\v\f";
  std::string words;
  words.reserve(phrase.size());  // no reallocation leaves copies of a secret behind
  // Runs of blanks collapse and the ends are dropped, e.g. "  a\tb  c\n" becomes "a b c".
  size_t start = phrase.find_first_not_of(kBlanks);
  while (start != std::string_view::npos) {
    size_t end = phrase.find_first_of(kBlanks, start);
    if (!words.empty()) words += ' ';
    words += phrase.substr(start, end - start);
    start = phrase.find_first_not_of(kBlanks, end);
  }
  return words;
}

// The master extended private key of the phrase, as text (a secret).
sdk::SecretString masterKeyTextOf(std::string_view phrase) {
  // Seed and key material are taken from the normalized words, so the same words with other
  // spacing give the same keys.
  const sdk::Mnemonic mnemonic{foldedWords(phrase)};
  const sdk::SecretArray<64> seed = mnemonic.seedBytes();
  return sdk::SecretString(sdk::XPrv::fromSeed(seed.span()).toString());
}

}  // namespace

sdk::PublicKeyGenerator publicGeneratorOf(std::string_view phrase) {
  return sdk::PublicKeyGenerator::fromMasterXPrv(masterKeyTextOf(phrase).view(), false, 0);
}

sdk::PrivateKeyGenerator privateGeneratorOf(std::string_view phrase) {
  return sdk::PrivateKeyGenerator(masterKeyTextOf(phrase).view(), false, 0);
}

SigningKeyMap deriveSigningKeys(const sdk::PrivateKeyGenerator& generator, std::string_view networkId,
                                const std::vector<std::string>& accountAddresses, uint32_t depth,
                                uint32_t maxDepth) {
  // The set holds account addresses not yet derived; each derived address is erased from it.
  std::set<std::string, std::less<>> pending(accountAddresses.begin(), accountAddresses.end());
  SigningKeyMap keys;
  auto add = [&](sdk::PrivateKey key) {
    std::string address = key.toAddress(networkId).toString();
    pending.erase(address);
    keys.insert(std::move(address), std::move(key));
  };
  // Example: with depth 2, an account address at receive index 4 and maxDepth 10, indices 0 to 4
  // run and give 10 keys. An address that is never found only stops the loop at maxDepth, with no
  // error.
  for (uint32_t i = 0; (i < depth || !pending.empty()) && i < maxDepth; ++i) {
    add(generator.receiveKey(i));
    add(generator.changeKey(i));
  }
  return keys;
}

std::string uncoveredEntriesMessage(size_t count) {
  return std::to_string(count) +
         " of your UTXOs are on addresses this wallet cannot derive a signing key for. Aborting to avoid "
         "building an unspendable transaction.";
}

}  // namespace tavro::engine
