// The encrypted recovery-phrase copies and the wallet password.
#include <utility>

#include "engine/support/messages.h"
#include "engine/support/wipe_on_exit.h"
#include "engine/wallet_engine.h"
#include "sdk/error.h"
#include "sdk/mnemonic.h"

namespace tavro::engine {
namespace {

using boost::asio::awaitable;

// Strips blanks at both ends, e.g. "  ab cd \n" gives "ab cd"; an empty or all-blank text gives an
// empty view.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\v\f";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Every decryption failure is reported as a wrong password, including a damaged entry that no
// password would open.
sdk::SecretString openStoredPhrase(std::string_view entry, std::string_view password) {
  try {
    return sdk::SecretString(sdk::decryptXChaCha20Poly1305(entry, password));
  } catch (const std::exception&) {
    throw EngineError(kWrongPassword);
  }
}

}  // namespace

// An empty id stores nothing. An unreadable store throws kPhraseCopiesUnreadable from outside the
// try, but encryption or write failures are swallowed and leave the stored map unchanged.
// insert_or_assign replaces an older copy kept under the same id.
void WalletEngine::storeSeedBackup(const std::string& prvKeyDataId, std::string_view phrase,
                                   std::string_view password) {
  if (prvKeyDataId.empty()) return;
  // Unreadable copies stop here: writing only the new entry would lose them.
  StringMap seeds = readSeedBlobsForChange();
  try {
    seeds.insert_or_assign(prvKeyDataId,
                           sdk::encryptXChaCha20Poly1305(phrase, password, config_.storedPhraseKdfCost));
    writeStringMap(store_, kSeedsKey, seeds);
  } catch (const std::exception&) {
  }
}

// Any failure while reading, whatever its type, reaches callers as kPhraseCopiesUnreadable.
// Callers that are about to write therefore stop instead of overwriting copies they could not
// read.
StringMap WalletEngine::readSeedBlobsForChange() {
  try {
    return readStringMapStrict(store_, kSeedsKey, kPhraseCopiesUnreadable);
  } catch (const std::exception&) {
    throw EngineError(kPhraseCopiesUnreadable);
  }
}

// Returns the untrimmed plaintext. Decryption errors become kWrongPassword; a plaintext that opens
// but is empty, or is not a valid phrase once trimmed, becomes kStoredPhraseCorrupted.
sdk::SecretString WalletEngine::decryptPhrase(std::string_view entry, std::string_view password) {
  sdk::SecretString phrase = openStoredPhrase(entry, password);
  if (phrase.str().empty() || !sdk::Mnemonic::validate(trimmed(phrase.view()))) {
    throw EngineError(kStoredPhraseCorrupted);
  }
  return phrase;
}

sdk::SecretString WalletEngine::revealMnemonic(std::string_view password,
                                               const std::optional<std::string>& accountId) {
  // With no accountId argument, the active account is used; both a missing key data id and a
  // missing entry give kNoStoredPhrase.
  std::optional<std::string> prvKeyDataId = prvKeyDataIdFor(accountId ? accountId : state_.accountId);
  if (!prvKeyDataId) throw EngineError(kNoStoredPhrase);
  StringMap seeds = readSeedBlobs();
  auto entry = seeds.find(*prvKeyDataId);
  if (entry == seeds.end()) throw EngineError(kNoStoredPhrase);
  return decryptPhrase(entry->second, password);
}

// The steps run in order: decrypt and re-encrypt every copy in memory, change the wallet file's
// secret, then write the copies. If that write fails, the file is changed back; if the change back
// also fails, the write is tried once more.
awaitable<void> WalletEngine::changePassword(std::string oldPassword, std::string newPassword) {
  WipeOnExit wipeOld(oldPassword);
  WipeOnExit wipeNew(newPassword);
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  if (!isOpen() || !wallet) throw EngineError(kOpenWalletFirst);

  // Every copy is opened and sealed again before anything changes, so a bad
  // copy or a failed encryption leaves all as it was.
  StringMap renewed;
  {
    // The decrypted phrases live only inside this block, so they are gone before the wallet call
    // awaits.
    std::vector<std::pair<std::string, sdk::SecretString>> phrases;
    for (const auto& [prvKeyDataId, entry] : readSeedBlobsForChange()) {
      phrases.emplace_back(prvKeyDataId, decryptPhrase(entry, oldPassword));
    }
    for (const auto& [prvKeyDataId, phrase] : phrases) {
      renewed.emplace(prvKeyDataId,
                      sdk::encryptXChaCha20Poly1305(phrase.view(), newPassword, config_.storedPhraseKdfCost));
    }
  }

  try {
    co_await wallet->walletChangeSecret(oldPassword, newPassword);
  } catch (const std::exception&) {
    throw EngineError(kChangePasswordRefused);
  }

  // An empty map means there are no copies to rewrite, so only the wallet file changes.
  if (!renewed.empty() && !writeStringMap(store_, kSeedsKey, renewed)) {
    // File and copies must open with the same password: put the file back.
    bool rolledBack = false;
    try {
      co_await wallet->walletChangeSecret(newPassword, oldPassword);
      rolledBack = true;
    } catch (const std::exception&) {
    }
    // The rollback succeeded, so the file and the copies both still open with the old password.
    if (rolledBack) throw EngineError(kPasswordKept);
    if (!writeStringMap(store_, kSeedsKey, renewed)) {
      // The file now opens with the new password while the copies still need the old one, so the
      // new password is held for signing before the error is raised.
      holdSigningSecret(newPassword);
      throw EngineError(kPhraseCopiesBehind);
    }
  }
  holdSigningSecret(newPassword);
}

}  // namespace tavro::engine
