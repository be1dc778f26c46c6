// Making wallet files and wallets: create, import, add, backup and restore.
#include <algorithm>

#include "engine/support/messages.h"
#include "engine/support/wipe_on_exit.h"
#include "engine/wallet_engine.h"
#include "sdk/error.h"
#include "sdk/mnemonic.h"

namespace tavro::engine {
namespace {

using boost::asio::awaitable;

// restoreFromFile rejects backup text that still has fewer than 16 characters once spaces are
// gone; the same check also requires every character to be a hex digit.
constexpr size_t kMinBackupDigits = 16;

// Accepts upper and lower case, so "0A" and "0a" both pass the check in restoreFromFile.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// The calls run in a fixed order: the wallet file "main" is made first, then a private key data
// entry from the phrase, then a bip32 account on that entry's id. After that come the encrypted
// phrase copy and the open. The account needs the id that prvKeyDataCreate returns, so these steps
// cannot be reordered.
awaitable<void> WalletEngine::finishCreate(std::string password, std::string phrase,
                                           std::optional<std::string> alias) {
  WipeOnExit wipePassword(password);
  WipeOnExit wipePhrase(phrase);
  ensureWallet();
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  std::optional<std::string_view> typedAlias;
  if (alias) typedAlias = *alias;
  // The second argument is the position the new wallet will take: 1 here for the first wallet, and
  // walletCount() + 1 in addWallet.
  std::string name = cleanAlias(typedAlias, 1);
  // Only the throw matters here and the map is discarded: an unreadable copy store aborts before
  // walletCreate, so no wallet file exists without a place for its phrase copy.
  readSeedBlobsForChange();  // before anything is made: the copy must be storable

  sdk::WalletCreateArgs createArgs{password, "main", "Tavro"};
  co_await wallet->walletCreate(std::move(createArgs));
  sdk::PrvKeyDataCreateArgs keyDataArgs{password, "mnemonic", phrase, name};
  std::string prvKeyDataId = co_await wallet->prvKeyDataCreate(std::move(keyDataArgs));
  sdk::AccountsCreateArgs accountArgs{password, "bip32", name, prvKeyDataId};
  co_await wallet->accountsCreate(std::move(accountArgs));

  // Runs only after the account exists, because the copy is keyed by prvKeyDataId; storeSeedBackup
  // swallows encryption and write errors, so a lost copy never undoes the wallet just made.
  storeSeedBackup(prvKeyDataId, phrase, password);
  clearLocalActivity();
  co_await open(password);
}

// The phrase is validated before finishCreate, so an invalid phrase leaves no wallet file behind;
// finishCreate takes its arguments by value and receives its own copies.
awaitable<void> WalletEngine::importMnemonic(std::string password, std::string text,
                                             std::optional<std::string> alias) {
  WipeOnExit wipePassword(password);
  WipeOnExit wipeText(text);
  std::string phrase = foldWhitespace(text);
  WipeOnExit wipePhrase(phrase);
  if (!sdk::Mnemonic::validate(phrase)) throw EngineError(kInvalidPhrase);
  co_await finishCreate(password, phrase, std::move(alias));
}

// Returns the new account's id, or "" when accountIdOf finds none in the descriptor; in that case
// no wallet is selected and the hidden list is untouched.
awaitable<std::string> WalletEngine::addWallet(std::string password, std::string text,
                                               std::optional<std::string> alias) {
  WipeOnExit wipePassword(password);
  WipeOnExit wipeText(text);
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  if (!isOpen() || !wallet) throw EngineError(kUnlockWalletFirst);
  std::string phrase = foldWhitespace(text);
  WipeOnExit wipePhrase(phrase);
  if (!sdk::Mnemonic::validate(phrase)) throw EngineError(kInvalidPhrase);

  // Only visible wallets are compared: a hidden wallet's phrase comes back.
  if (std::optional<std::string> first = firstAddressOf(phrase)) {
    // The phrase's first address is compared with each listed wallet's receive address; a match
    // stops the add and names the existing wallet's alias in the error.
    for (const WalletSummary& existing : state_.wallets) {
      if (existing.receiveAddress == first) {
        throw EngineError(ErrorKind::InvalidInput, "That phrase is already in this wallet, as \"" + existing.alias + "\".");
      }
    }
  }
  std::optional<std::string_view> typedAlias;
  if (alias) typedAlias = *alias;
  std::string name = cleanAlias(typedAlias, walletCount() + 1);
  readSeedBlobsForChange();  // before anything is made: the copy must be storable

  std::string prvKeyDataId;
  // Any failure from prvKeyDataCreate becomes kAddWalletRefused; the SDK's own message is not
  // passed on.
  try {
    sdk::PrvKeyDataCreateArgs keyDataArgs{password, "mnemonic", phrase, name};
    prvKeyDataId = co_await wallet->prvKeyDataCreate(std::move(keyDataArgs));
  } catch (const std::exception&) {
    throw EngineError(kAddWalletRefused);
  }
  sdk::AccountsCreateArgs accountArgs{password, "bip32", name, prvKeyDataId};
  sdk::AccountDescriptor created = co_await wallet->accountsCreate(std::move(accountArgs));
  storeSeedBackup(prvKeyDataId, phrase, password);

  std::optional<std::string> accountId = accountIdOf(created);
  // The SDK gives a hidden wallet's account back for its phrase; adding it
  // again is the user asking to see it.
  if (accountId) {
    // The edit is made on a copy and stored only when the id was really present, e.g. hidden {a,
    // b} with id a becomes {b} and is written, while id c writes nothing.
    std::vector<std::string> hidden = state_.hiddenWalletIds;
    auto last = std::remove(hidden.begin(), hidden.end(), *accountId);
    if (last != hidden.end()) {
      hidden.erase(last, hidden.end());
      storeHiddenWallets(std::move(hidden));
    }
  }
  // The registry is refreshed before selectWallet, so the new account is already listed when it
  // becomes active.
  co_await refreshRegistry(password);
  if (accountId) co_await selectWallet(*accountId);
  emit();
  co_return accountId.value_or("");
}

awaitable<std::string> WalletEngine::exportWallet(std::string password) {
  WipeOnExit wipePassword(password);
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  if (!isOpen() || !wallet) throw EngineError(kOpenWalletFirst);
  try {
    // Any failure of walletExport is reported as kExportRefused.
    co_return co_await wallet->walletExport(password, false);
  } catch (const std::exception&) {
    throw EngineError(kExportRefused);
  }
}

awaitable<void> WalletEngine::restoreFromFile(std::string password, std::string text) {
  WipeOnExit wipePassword(password);
  // After folding, std::erase removes every remaining space, so "0a1b 2c3d" is checked and
  // imported as "0a1b2c3d".
  std::string data = foldWhitespace(text);
  std::erase(data, ' ');
  if (data.size() < kMinBackupDigits || !std::all_of(data.begin(), data.end(), isHexDigit)) {
    throw EngineError(kNotABackupFile);
  }
  ensureWallet();
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  // A backup never replaces a wallet file: that file may hold wallets the
  // backup does not.
  if (co_await wallet->exists("main")) throw EngineError(kWalletFileExists);
  try {
    co_await wallet->walletImport(password, std::move(data));
  } catch (const std::exception&) {
    throw EngineError(kRestoreRefused);
  }
  co_await open(password);
}

}  // namespace tavro::engine
