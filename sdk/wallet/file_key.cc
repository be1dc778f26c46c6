/*
 * Builds and uses the wallet file key. freshKdfParams picks a cost and a salt, derive runs the KDF
 * over the password, and seal and open wrap the cipher with that key.
 */
#include "sdk/wallet/file_key.h"

#include <algorithm>

#include "sdk/error.h"
#include "sdk/random.h"

namespace tavro::sdk::wallet {

KdfParams freshKdfParams(uint64_t passes, uint64_t memoryBytes) {
  KdfParams kdf;
  kdf.cost = kDefaultFileKdfCost;
  // A pass count above the maximum becomes 0 so that the check below rejects it.
  if (passes) kdf.cost.passes = passes > kMaxKdfPasses ? 0 : static_cast<uint32_t>(passes);
  // Bytes become KiB; for example, 64 MiB gives 65536 KiB. Huge values are clamped and then fail
  // the check.
  if (memoryBytes) kdf.cost.memoryKiB = static_cast<uint32_t>(std::min<uint64_t>(memoryBytes / 1024, UINT32_MAX));
  if (!isAcceptedCost(kdf.cost)) throw Error("Wallet key cost is out of range.");
  randomBytes(kdf.salt);
  return kdf;
}

FileKey FileKey::derive(std::string_view password, const KdfParams& kdf) {
  if (!isAcceptedCost(kdf.cost)) throw Error(kDamagedFileMessage);
  FileKey out;
  out.key_ = deriveKey(password, kdf.salt, kdf.cost);
  return out;
}

SealedSection FileKey::seal(std::span<const uint8_t> plaintext, std::span<const uint8_t> aad) const {
  return sdk::seal(key_, plaintext, aad);
}

SecretBytes FileKey::open(const SealedSection& section, std::span<const uint8_t> aad) const {
  try {
    return sdk::open(key_, section, aad);
  } catch (const Error&) {
    throw Error(kWrongPasswordMessage);
  }
}

}  // namespace tavro::sdk::wallet
