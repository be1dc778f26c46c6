// The signing secret and the signing keys of one operation, derived afresh
// from the stored recovery phrase and checked before anything is signed.
#include "engine/support/messages.h"
#include "engine/wallet_engine.h"

namespace tavro::engine {

// Returns a view into the held secret rather than a copy, so it stays valid only until
// holdSigningSecret replaces the secret.
std::string_view WalletEngine::requireSigningSecret() const {
  if (!state_.signingSecret) throw EngineError(kWalletLocked);
  return *state_.signingSecret;
}

// The phrase exists only in this call's SecretString. Keys are derived for the account's known
// addresses on the current network, starting from depth and bounded by MAX_SCAN_DEPTH.
SigningKeyMap WalletEngine::deriveKeyMap(std::string_view secret, uint32_t depth) {
  requireSdk();
  const sdk::SecretString phrase = revealMnemonic(secret);
  const sdk::PrivateKeyGenerator generator = privateGeneratorOf(phrase.view());
  return deriveSigningKeys(generator, state_.networkId, state_.accountAddresses, depth, MAX_SCAN_DEPTH);
}

// The check uses the receive address, or else the first account address. With neither set, nothing
// is compared and the call passes.
void WalletEngine::assertDerivationMatches(const SigningKeyMap& keys) const {
  std::optional<std::string> active = state_.receiveAddress;
  if (!active && !state_.accountAddresses.empty()) active = state_.accountAddresses.front();
  if (active && !keys.contains(*active)) throw EngineError(kDerivationMismatch);
}

// Counts one for each entry, not each address. For example, three coins of which two sit on one
// address with no key give two uncovered, and the error names that count.
void WalletEngine::assertEntriesCovered(const std::vector<CoinRecord>& entries, const SigningKeyMap& keys) {
  size_t uncovered = 0;
  for (const CoinRecord& entry : entries) {
    if (!keys.contains(entry.address)) ++uncovered;
  }
  if (uncovered > 0) throw EngineError(ErrorKind::Failed, uncoveredEntriesMessage(uncovered));
}

// Only receive key 0 is compared. derived is filled even when no receive address is stored, and in
// that case ok is false.
DerivationCheck WalletEngine::verifyDerivation(const std::string& secret) {
  requireSdk();
  const sdk::SecretString phrase = revealMnemonic(secret);
  DerivationCheck check;
  check.derived = privateGeneratorOf(phrase.view()).receiveKey(0).toAddress(state_.networkId).toString();
  check.expected = state_.receiveAddress;
  check.ok = check.expected && *check.expected == check.derived;
  return check;
}

}  // namespace tavro::engine
