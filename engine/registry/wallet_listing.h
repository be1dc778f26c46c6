// Which wallets the registry lists and how it names them, from the SDK's
// accounts and the stored records (wallet_records.h). Pure rules.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/registry/wallet_records.h"
#include "engine/session/wallet_session.h"
#include "sdk/wallet.h"

namespace tavro::engine {

// The first key-data id of an account; none when missing or empty.
std::optional<std::string> firstKeyDataId(const sdk::AccountDescriptor& account);

// The listed wallets of `accounts` (each id once, in the given order), the
// `hidden` ones left out. The alias is the stored one, else the SDK's
// account name, else "Wallet {n}" with n its place in the list; hasSeed
// says whether `phraseCopies` holds its key data; a balance already read
// is kept from `previous`.
std::vector<WalletSummary> listWallets(const std::vector<sdk::AccountDescriptor>& accounts,
                                       const std::vector<std::string>& hidden, const StringMap& aliases,
                                       const StringMap& phraseCopies, const std::vector<WalletSummary>& previous);

// The accounts of `known` in `order` (the SDK's), then those learnt later in
// id order; each once.
std::vector<sdk::AccountDescriptor> accountsInOrder(const std::map<std::string, sdk::AccountDescriptor>& known,
                                                    const std::vector<std::string>& order);

}  // namespace tavro::engine
