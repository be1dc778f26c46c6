// The wallet file and its wallets: opening, the registry of visible wallets,
// switching, names and the hidden list.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <algorithm>

#include "engine/keys/receive_list.h"
#include "engine/registry/wallet_listing.h"
#include "engine/support/messages.h"
#include "engine/support/wipe_on_exit.h"
#include "engine/support/with_timeout.h"
#include "engine/wallet_engine.h"
#include "sdk/error.h"
#include "sdk/mnemonic.h"

namespace tavro::engine {
namespace {

using boost::asio::awaitable;
using std::chrono::milliseconds;

// These are the time limits for enumeration during a registry refresh, enumeration when switching
// to an uncached account, and activation after a switch.
constexpr milliseconds kEnumerateRegistryTimeout{10000};
constexpr milliseconds kEnumerateSelectTimeout{15000};
constexpr milliseconds kActivateSelectTimeout{20000};

// The SDK calls below run under withTimeout, which may outlive the caller:
// each owns the wallet it calls.
awaitable<std::vector<sdk::AccountDescriptor>> enumerateAccounts(std::shared_ptr<sdk::Wallet> wallet) {
  co_return co_await wallet->accountsEnumerate();
}

awaitable<void> activateAccount(std::shared_ptr<sdk::Wallet> wallet, std::string accountId) {
  std::vector<std::string> accountIds{std::move(accountId)};
  co_await wallet->accountsActivate(std::move(accountIds));
}

// Linear search by account id. It returns wallets.end() when the id is absent.
std::vector<WalletSummary>::iterator findWallet(std::vector<WalletSummary>& wallets, const std::string& accountId) {
  return std::find_if(wallets.begin(), wallets.end(),
                      [&](const WalletSummary& wallet) { return wallet.accountId == accountId; });
}

}  // namespace

awaitable<bool> WalletEngine::exists() {
  ensureWallet();
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  co_return co_await wallet->exists("main");
}

// Returns a fresh 24-word phrase and stores nothing.
std::string WalletEngine::create() {
  requireSdk();
  return sdk::Mnemonic::random(24).phrase();
}

awaitable<void> WalletEngine::open(std::string password) {
  // The password is wiped however the call ends, including on any of the throws below.
  WipeOnExit wipePassword(password);
  ensureWallet();
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  std::vector<sdk::AccountDescriptor> descriptors;
  try {
    sdk::WalletOpenArgs args{password, "main", true};
    descriptors = co_await wallet->walletOpen(std::move(args));
  } catch (const std::exception&) {
    // Every open failure is reported as the same refusal, whatever its cause.
    throw EngineError(kUnlockRefused);
  }
  // A file with no accounts is refused before any secret is held.
  if (descriptors.empty()) throw EngineError(kWalletHasNoAccounts);

  // The secret is held only after the file opened with this password. The legacy migration keys
  // off the first descriptor only.
  holdSigningSecret(password);
  if (std::optional<std::string> prvKeyDataId = firstKeyDataId(descriptors.front())) {
    migrateLegacySeedBlob(store_, *prvKeyDataId);
  }
  state_.wallets = buildRegistry(descriptors);
  derivePubGens(password);
  migrateLegacyReceiveRecords(store_, descriptors.front().accountId);

  // The choice runs in three steps: the stored account if it is visible, then the first visible
  // one, then everything unhidden. For example, with accounts A, B, C, stored id B and B hidden, A
  // is chosen.
  std::optional<std::string> stored = readActiveWalletId(store_);
  auto isVisible = [&](const sdk::AccountDescriptor& d) {
    return findWallet(state_.wallets, d.accountId) != state_.wallets.end();
  };
  auto isStored = [&](const sdk::AccountDescriptor& d) { return stored && d.accountId == *stored; };
  auto chosen = std::find_if(descriptors.begin(), descriptors.end(),
                             [&](const sdk::AccountDescriptor& d) { return isStored(d) && isVisible(d); });
  if (chosen == descriptors.end()) chosen = std::find_if(descriptors.begin(), descriptors.end(), isVisible);
  if (chosen == descriptors.end()) {
    // Every account hidden: a file must always show at least one wallet.
    storeHiddenWallets({});
    // With the hidden list emptied, the registry is rebuilt. The stored account is then taken even
    // if it had been hidden, otherwise the first account.
    state_.wallets = buildRegistryFrom(descriptors, {});
    derivePubGens(password);
    chosen = std::find_if(descriptors.begin(), descriptors.end(), isStored);
    if (chosen == descriptors.end()) chosen = descriptors.begin();
  }
  adoptAccount(*chosen);

  // open returns once Connecting is shown. Activation and connection go on in the spawned run, and
  // their failures land in state rather than in this call.
  state_.conn = ConnectionState::Connecting;
  emit();
  boost::asio::co_spawn(executor_, connectActivateScan(chosen->accountId), boost::asio::detached);
}

// Reads the hidden list from the store and keeps a copy in state, so hide and restore start from
// the stored list.
std::vector<WalletSummary> WalletEngine::buildRegistry(const std::vector<sdk::AccountDescriptor>& descriptors) {
  std::vector<std::string> hidden = readHiddenWallets(store_);
  state_.hiddenWalletIds = hidden;
  return buildRegistryFrom(descriptors, hidden);
}

// Refills descriptorCache and accountOrder from scratch. With duplicate ids, the first descriptor
// is kept and the id appears once in the order. The current state_.wallets is also handed to
// listWallets.
std::vector<WalletSummary> WalletEngine::buildRegistryFrom(const std::vector<sdk::AccountDescriptor>& descriptors,
                                                           const std::vector<std::string>& hidden) {
  state_.descriptorCache.clear();
  state_.accountOrder.clear();
  for (const sdk::AccountDescriptor& descriptor : descriptors) {
    if (state_.descriptorCache.emplace(descriptor.accountId, descriptor).second) {
      state_.accountOrder.push_back(descriptor.accountId);
    }
  }
  return listWallets(descriptors, hidden, readStringMap(store_, kAliasesKey), readSeedBlobs(), state_.wallets);
}

// A failed, late or empty enumeration leaves the registry as it was.
awaitable<void> WalletEngine::refreshRegistry(std::string password) {
  WipeOnExit wipePassword(password);
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  if (!wallet) co_return;
  try {
    std::vector<sdk::AccountDescriptor> descriptors =
        co_await withTimeout(enumerateAccounts(wallet), kEnumerateRegistryTimeout, "accountsEnumerate-registry");
    if (descriptors.empty()) co_return;
    state_.wallets = buildRegistry(descriptors);
    derivePubGens(password);
  } catch (const std::exception&) {
  }
}

// The checks run in a fixed order. Locked and busy are refused before the same-account shortcut,
// and the unknown-account check comes only after that shortcut.
awaitable<void> WalletEngine::selectWallet(std::string accountId) {
  if (!state_.wallet || !isOpen()) throw EngineError(kWalletLocked);
  if (state_.txInFlight) {
    throw EngineError(kSwitchWalletWhileBusy);
  }
  if (state_.accountId == accountId) co_return;
  if (findWallet(state_.wallets, accountId) == state_.wallets.end()) throw EngineError(kUnknownWallet);

  auto found = state_.descriptorCache.find(accountId);
  // On a cache miss, the whole file is enumerated. Every descriptor overwrites its cache entry,
  // and then the lookup is tried again.
  if (found == state_.descriptorCache.end()) {
    std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
    std::vector<sdk::AccountDescriptor> descriptors =
        co_await withTimeout(enumerateAccounts(wallet), kEnumerateSelectTimeout, "accountsEnumerate-select");
    // The wallet may have been locked while the SDK answered.
    if (!isOpen() || state_.wallet != wallet) throw EngineError(kWalletLocked);
    for (sdk::AccountDescriptor& descriptor : descriptors) {
      std::string id = descriptor.accountId;
      state_.descriptorCache.insert_or_assign(std::move(id), std::move(descriptor));
    }
    found = state_.descriptorCache.find(accountId);
  }
  // The id is in the registry, but the file no longer lists it.
  if (found == state_.descriptorCache.end()) throw EngineError(kWalletLeftFile);

  // The switch marker is set and the balance zeroed before activation, so the screen shows the new
  // wallet without the old wallet's figures.
  state_.switchingWallet = accountId;
  sdk::AccountDescriptor descriptor = found->second;
  adoptAccount(descriptor);
  state_.balance = Balance{};
  emit();
  boost::asio::co_spawn(executor_, activateInBackground(std::move(accountId)), boost::asio::detached);
}

awaitable<void> WalletEngine::activateInBackground(std::string accountId) {
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  if (!wallet) co_return;
  try {
    // An activation error is stored but does not stop the balance refresh.
    co_await withTimeout(activateAccount(wallet, accountId), kActivateSelectTimeout, "accountsActivate-select");
    state_.activateError.reset();
  } catch (const std::exception& failure) {
    state_.activateError = failure.what();
  }
  emit();
  try {
    co_await refreshBalanceFromUtxos();
  } catch (const std::exception&) {
  }
  // The marker is cleared only if no later switch replaced it.
  if (state_.switchingWallet == accountId) {
    state_.switchingWallet.reset();
    emit();
  }
  // The totals refresh is spawned whether activation succeeded or not.
  boost::asio::co_spawn(executor_, refreshWalletTotals(), boost::asio::detached);
}

void WalletEngine::renameWallet(const std::string& accountId, std::optional<std::string> text) {
  auto entry = findWallet(state_.wallets, accountId);
  if (entry == state_.wallets.end()) throw EngineError(kUnknownWallet);
  // The position is one-based. For example, the third wallet in the list gives 3, which cleanAlias
  // receives along with the typed text.
  size_t position = static_cast<size_t>(entry - state_.wallets.begin()) + 1;
  std::optional<std::string_view> typed;
  if (text) typed = *text;
  // The in-memory alias changes first, so it holds for the session even if the store write below
  // fails.
  entry->alias = cleanAlias(typed, position);
  try {
    StringMap aliases = readStringMapForChange(store_, kAliasesKey);
    aliases.insert_or_assign(accountId, entry->alias);
    writeStringMap(store_, kAliasesKey, aliases);
  } catch (const std::exception&) {
    // The name holds for this session; the stored names stay as they were.
  }
  emit();
}

// Refuses an unknown wallet, the active wallet, or the only visible wallet. An id already in the
// hidden list is not added twice.
void WalletEngine::hideWallet(const std::string& accountId) {
  auto entry = findWallet(state_.wallets, accountId);
  if (entry == state_.wallets.end()) throw EngineError(kUnknownWallet);
  if (state_.accountId == accountId) {
    throw EngineError(kRemoveActiveWallet);
  }
  if (state_.wallets.size() == 1) {
    throw EngineError(kRemoveOnlyWallet);
  }
  std::vector<std::string> hidden = state_.hiddenWalletIds;
  if (std::find(hidden.begin(), hidden.end(), accountId) == hidden.end()) hidden.push_back(accountId);
  storeHiddenWallets(std::move(hidden));
  state_.wallets.erase(entry);
  emit();
}

void WalletEngine::restoreWallet(const std::string& accountId) {
  std::vector<std::string> hidden = state_.hiddenWalletIds;
  auto last = std::remove(hidden.begin(), hidden.end(), accountId);
  // An id that is not hidden changes nothing, and no emit follows.
  if (last == hidden.end()) return;
  hidden.erase(last, hidden.end());
  storeHiddenWallets(hidden);
  // With an empty cache, only the stored hidden list changes and the visible registry stays as it
  // is.
  if (!state_.descriptorCache.empty()) {
    state_.wallets = buildRegistryFrom(accountsInOrder(state_.descriptorCache, state_.accountOrder), hidden);
  }
  emit();
}

// The label comes from the first of these that exists: a non-empty alias, the cached account name,
// the cached receive address, and finally the account id itself.
std::string WalletEngine::hiddenWalletLabel(const std::string& accountId) {
  StringMap aliases = readStringMap(store_, kAliasesKey);
  auto alias = aliases.find(accountId);
  if (alias != aliases.end() && !alias->second.empty()) return alias->second;
  auto cached = state_.descriptorCache.find(accountId);
  if (cached != state_.descriptorCache.end()) {
    if (!cached->second.accountName.empty()) return cached->second.accountName;
    if (!cached->second.receiveAddress.empty()) return cached->second.receiveAddress;
  }
  return accountId;
}

std::optional<std::string> WalletEngine::prvKeyDataIdFor(const std::optional<std::string>& accountId) const {
  if (!accountId) return std::nullopt;
  auto entry = std::find_if(state_.wallets.begin(), state_.wallets.end(),
                            [&](const WalletSummary& wallet) { return wallet.accountId == *accountId; });
  if (entry == state_.wallets.end()) return std::nullopt;
  return entry->prvKeyDataId;
}

bool WalletEngine::hasSeedBackup(const std::optional<std::string>& accountId) {
  // With no id given, the active account is used. The result is false when the id is unknown or
  // has no stored seed blob.
  std::optional<std::string> prvKeyDataId = prvKeyDataIdFor(accountId ? accountId : state_.accountId);
  return prvKeyDataId && readSeedBlobs().contains(*prvKeyDataId);
}

StringMap WalletEngine::readSeedBlobs() { return readStringMap(store_, kSeedsKey); }

void WalletEngine::storeHiddenWallets(std::vector<std::string> hidden) {
  // The store is written first, so if the write throws, the in-memory list keeps its old value.
  writeHiddenWallets(store_, hidden);
  state_.hiddenWalletIds = std::move(hidden);
}

void WalletEngine::holdSigningSecret(std::string_view password) {
  state_.signingSecret = sdk::LockedText(password);  // the one held before is wiped
}

}  // namespace tavro::engine
