// From a recovery phrase to the keys and addresses of its wallet account
// (account 0, single signature, receive and change chains), and the checks
// run on signing keys before anything is signed with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/keys/signing_key_map.h"
#include "sdk/key_generators.h"

namespace tavro::engine {

// The result of verifyDerivation: whether receive key 0 of the phrase gives
// the active receive address.
struct DerivationCheck {
  bool ok = false;
  std::string derived;                  // address of receive key 0
  std::optional<std::string> expected;  // the active receive address
};

// Generators of the phrase's account (BIP-39 seed without passphrase, BIP-32
// master key). The phrase may have any standard length; throws tavro::Error
// ("Invalid recovery phrase.") otherwise. Intermediate secrets are wiped.
sdk::PublicKeyGenerator publicGeneratorOf(std::string_view phrase);
sdk::PrivateKeyGenerator privateGeneratorOf(std::string_view phrase);

// The signing keys of one operation: for index i = 0, 1, ... the receive key
// then the change key, while i < depth or an address of `accountAddresses`
// has not been met yet, and never beyond maxDepth indices. So at least
// `depth` indices of each chain, more when an account address lies deeper.
// Throws on an unknown network.
SigningKeyMap deriveSigningKeys(const sdk::PrivateKeyGenerator& generator, std::string_view networkId,
                                const std::vector<std::string>& accountAddresses, uint32_t depth,
                                uint32_t maxDepth);

// "{n} of your UTXOs are on addresses this wallet cannot derive a signing
// key for. ..." for n coins without a key.
std::string uncoveredEntriesMessage(size_t count);

}  // namespace tavro::engine
