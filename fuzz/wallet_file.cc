// Wallet files read from disk or from a backup text: parsing, key derivation
// and opening either fail with tavro::Error or give accounts and key data.
// Files whose recorded Argon2id cost is above a few KiB only reach the
// parser's limits, so the fuzzer stays fast. The seed corpus holds a real
// file sealed with the password "fuzz".
#include <cstdint>
#include <cstdlib>

#include "sdk/error.h"
#include "sdk/wallet/file_format.h"
#include "sdk/wallet/file_key.h"
#include "sdk/wallet/wallet_contents.h"

using namespace tavro::sdk::wallet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  try {
    decodeKeyData(input);
  } catch (const tavro::Error&) {
  }
  try {
    decodeAccounts(input);
  } catch (const tavro::Error&) {
  }
  try {
    WalletFileImage image = decodeWalletFile(input);
    if (image.kdf.cost.memoryKiB > 64 || image.kdf.cost.passes > 2) return 0;
    FileKey key = FileKey::derive("fuzz", image.kdf);
    auto accounts = key.open(image.accounts, associatedData(image.title, image.kdf, Section::Accounts));
    decodeAccounts(accounts.bytes);
    auto keyData = key.open(image.keyData, associatedData(image.title, image.kdf, Section::KeyData));
    decodeKeyData(keyData.bytes);
  } catch (const tavro::Error&) {
  }
  return 0;
}
