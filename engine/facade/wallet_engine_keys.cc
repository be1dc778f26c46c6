// Accounts, their addresses and the public key generators of the wallets.
#include "engine/keys/address_validation.h"
#include "engine/keys/receive_list.h"
#include "engine/wallet_engine.h"

namespace tavro::engine {

// Index 0 of the phrase's receive chain; nullopt when the SDK is not ready, the generator throws
// or it yields an empty address.
std::optional<std::string> WalletEngine::firstAddressOf(std::string_view phrase) const {
  if (!state_.sdkReady) return std::nullopt;
  try {
    std::vector<std::string> first = publicGeneratorOf(phrase).receiveAddressAsStrings(state_.networkId, 0, 1);
    if (!first.empty() && !first.front().empty()) return first.front();
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<std::string> WalletEngine::accountIdOf(const sdk::AccountDescriptor& result) {
  if (result.accountId.empty()) return std::nullopt;
  return result.accountId;
}

// pubGen and accountAddresses are set before initReceiveList, whose ownership check relies on
// both; the derived-address cache is reset so the new account's addresses are derived afresh.
void WalletEngine::adoptAccount(const sdk::AccountDescriptor& descriptor) {
  state_.accountId = descriptor.accountId;
  state_.receiveAddress = descriptor.receiveAddress.empty() ? std::nullopt
                                                            : std::optional<std::string>(descriptor.receiveAddress);
  state_.gotBalanceEvent = false;
  state_.reportedBalances.clear();
  state_.derivedAddresses.reset();
  services_.forgetHolderRewardAddress();
  state_.accountAddresses = collectDescriptorAddresses(descriptor);
  auto generator = state_.pubGens.find(descriptor.accountId);
  state_.pubGen = generator == state_.pubGens.end() ? nullptr : generator->second;
  initReceiveList();
  writeActiveWalletId(store_, descriptor.accountId);
  submissions_.restore(descriptor.accountId);
}

// Rebuilt from scratch on each call; a wallet without key data, a stored seed or a phrase that
// decrypts with this password gets no generator.
void WalletEngine::derivePubGens(const std::string& password) {
  state_.pubGens.clear();
  const StringMap seeds = readSeedBlobs();
  for (const WalletSummary& summary : state_.wallets) {
    if (!summary.prvKeyDataId) continue;
    auto entry = seeds.find(*summary.prvKeyDataId);
    if (entry == seeds.end()) continue;
    try {
      const sdk::SecretString phrase = decryptPhrase(entry->second, password);
      state_.pubGens[summary.accountId] = std::make_shared<const sdk::PublicKeyGenerator>(publicGeneratorOf(phrase.view()));
    } catch (const std::exception&) {
      // Without a usable phrase the wallet simply has no generator.
    }
  }
}

// The chosen receive address, else the first account address, else an empty list.
std::vector<std::string> WalletEngine::activeAddresses() const {
  if (state_.receiveAddress) return {*state_.receiveAddress};
  if (!state_.accountAddresses.empty()) return {state_.accountAddresses.front()};
  return {};
}

bool WalletEngine::validateAddress(std::string_view text) const {
  return isAddressFor(text, expectedAddressPrefix());
}

std::optional<std::string> WalletEngine::expectedAddressPrefix() const {
  try {
    // Derives an address for a fixed probe key to learn the network's prefix; if derivation
    // throws, the stored addressPrefix is used instead.
    return prefixOfAddress(deps_.addressOf(kPrefixProbeKey, state_.networkId));
  } catch (const std::exception&) {
    return state_.addressPrefix;
  }
}

}  // namespace tavro::engine
