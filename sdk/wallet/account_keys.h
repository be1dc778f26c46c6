// Ids and addresses of the wallet file's BIP-32 accounts.
//
// Ids are derived from public data only, so the same phrase gives the same
// ids on every run and machine: a key-data id is the first 8 bytes of keyed
// BLAKE2b-256 ("tavro-prv-key-data-id") over the master extended public key
// text; an account id is the first 8 bytes of keyed BLAKE2b-256
// ("tavro-account-id") over the account's extended public key text. Both are
// 16 lower-case hex characters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/secure_memory.h"

namespace tavro::sdk::wallet {

// True for a BIP-39 English phrase of 12 or 24 words with a valid checksum.
bool isValidPhrase(std::string_view phrase);

struct AccountKeys {
  std::string keyDataId;
  std::string accountId;
  std::string accountXPub;  // m/44'/111111'/accountIndex'
};

// Derives from the phrase (no passphrase). Throws Error on an invalid phrase.
AccountKeys accountKeysFor(const SecretString& phrase, uint32_t accountIndex);

enum class Chain : uint32_t { Receive = 0, Change = 1 };

// Addresses of one account from its extended public key, on one network.
class AccountAddresses {
 public:
  // Throws Error on a malformed key or an unknown network.
  AccountAddresses(std::string_view accountXPub, std::string_view networkId);
  ~AccountAddresses();
  AccountAddresses(AccountAddresses&&) noexcept;
  AccountAddresses& operator=(AccountAddresses&&) noexcept;

  // The address texts of indexes first .. end-1 of the chain, in order.
  std::vector<std::string> addresses(Chain chain, uint32_t first, uint32_t end) const;
  std::string address(Chain chain, uint32_t index) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavro::sdk::wallet
