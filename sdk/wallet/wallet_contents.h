// What a wallet file holds once opened: its accounts (public data) and its
// key data (recovery phrases), and how each section is encoded before sealing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sdk/secure_memory.h"
#include "sdk/types.h"

namespace tavro::sdk::wallet {

// One BIP-32 account. `xpub` is the account-level extended public key
// (m/44'/111111'/accountIndex'), so addresses derive without the phrase.
// `receiveIndex`/`changeIndex` are the highest index handed out per chain.
struct AccountRecord {
  std::string id;
  std::string name;
  std::string type = "bip32";
  std::string prvKeyDataId;
  uint32_t accountIndex = 0;
  std::string xpub;
  uint32_t receiveIndex = 0;
  uint32_t changeIndex = 0;
};

// One recovery phrase; the phrase is wiped with the record.
struct KeyDataRecord {
  std::string id;
  std::string kind = "mnemonic";
  std::string name;
  SecretString phrase;
};

// Accounts section: JSON {"accounts": [{...}]}, members as in AccountRecord.
Bytes encodeAccounts(const std::vector<AccountRecord>& accounts);
// Throws Error on malformed JSON or members of the wrong type.
std::vector<AccountRecord> decodeAccounts(std::span<const uint8_t> bytes);

// Key-data section: binary, so the phrase is copied once into its wiped
// holder: u32 count, then per record four u32-length-prefixed UTF-8 strings
// (id, kind, name, phrase).
SecretBytes encodeKeyData(const std::vector<KeyDataRecord>& records);
std::vector<KeyDataRecord> decodeKeyData(std::span<const uint8_t> bytes);

}  // namespace tavro::sdk::wallet
