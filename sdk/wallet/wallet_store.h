// The wallet file while a wallet object uses it: create, open, add key data
// and accounts, hand out addresses, change the password, export and import.
//
// Synchronous and single-threaded; the Wallet runs it on its executor. While
// a file is open the store keeps its derived key and the decoded accounts;
// the key-data section stays sealed in memory and is opened only for the
// moment an operation needs it. close() (and destruction) wipes the key.
// Every change is written to disk atomically before memory is updated, so a
// failed write leaves both as they were.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/secure_memory.h"
#include "sdk/wallet/account_keys.h"
#include "sdk/wallet/file_format.h"
#include "sdk/wallet/file_key.h"
#include "sdk/wallet/wallet_contents.h"

namespace tavro::sdk::wallet {

class WalletStore {
 public:
  // `opsLimit`/`memLimit`: Argon2id cost of files this store writes (0: the
  // production default). Existing files keep the cost in their header until
  // their password changes.
  WalletStore(std::filesystem::path dataDir, uint64_t opsLimit, uint64_t memLimit);

  // Throws Error when `filename` is not a plain file name.
  bool exists(const std::string& filename) const;
  bool isOpen() const { return key_.has_value(); }

  // Writes a new, empty file and leaves it open. Fails when the file exists:
  // an existing wallet is never overwritten (walletImport replaces files).
  void create(const std::string& filename, std::string_view secret, const std::string& title);
  // Opens (and re-reads) a file; throws on a wrong password or a damaged file.
  void open(const std::string& filename, std::string_view secret);
  void close();

  // Stores a recovery phrase; returns its key-data id. A phrase already in
  // the file is not stored twice: its existing id is returned.
  std::string addKeyData(std::string_view secret, const std::string& kind, const std::string& name,
                         const SecretString& phrase);
  // Creates the "bip32" account (index 0) of a key data; returns the record.
  // When that account already exists, it is returned unchanged.
  AccountRecord addAccount(std::string_view secret, const std::string& type, const std::string& name,
                           const std::string& prvKeyDataId);
  // Advances the account's receive or change counter and persists it;
  // returns the new index.
  uint32_t nextAddressIndex(const std::string& accountId, Chain chain);

  const std::vector<AccountRecord>& accounts() const;
  const AccountRecord& account(const std::string& accountId) const;

  // Re-encrypts the open file under a new password and a fresh salt.
  void changeSecret(std::string_view oldSecret, std::string_view newSecret);
  // The file's bytes as lower-case hex, after checking the password.
  std::string exportHex(const std::string& filename, std::string_view secret);
  // Validates hex, layout and password of `hex` completely, then replaces
  // the file; leaves the store closed. On any failure the old file stays.
  void importHex(const std::string& filename, std::string_view secret, std::string_view hex);

 private:
  struct Loaded {
    WalletFileImage image;
    FileKey key;
    std::vector<AccountRecord> accounts;
  };

  std::filesystem::path pathOf(const std::string& filename) const;
  void requireOpen() const;
  void checkSecret(std::string_view secret) const;
  // Decodes and authenticates a whole file image with a password.
  static Loaded load(const WalletFileImage& image, std::string_view secret);
  std::vector<KeyDataRecord> openKeyData() const;
  // Seals the given contents under the open key and writes the file.
  WalletFileImage write(const std::vector<AccountRecord>& accounts, const SealedSection& keyData) const;
  void adopt(Loaded loaded, const std::string& filename, std::string_view secret);

  std::filesystem::path dataDir_;
  uint64_t opsLimit_;
  uint64_t memLimit_;

  std::string filename_;
  WalletFileImage image_;
  std::optional<FileKey> key_;
  std::vector<AccountRecord> accounts_;
  // Keyed hash of the open file's password under a random per-open key, so
  // operations can check the password without running Argon2id again.
  SecretArray<32> verifierKey_;
  SecretArray<32> verifier_;
};

}  // namespace tavro::sdk::wallet
