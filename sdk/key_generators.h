// Receive and change keys of a wallet account: path m/44'/111111'/account'
// then chain 0 (receive) or 1 (change), then the key index.
//
// Both generators derive the account and chain levels once when made; each
// key after that costs one HMAC-SHA512, one scalar or point addition and (for
// private keys) one point multiplication.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/bip32.h"
#include "sdk/keys.h"

namespace tavro::sdk {

inline constexpr uint32_t kCoinType = 111111;
inline constexpr uint32_t kReceiveChain = 0;
inline constexpr uint32_t kChangeChain = 1;

class PublicKeyGenerator {
 public:
  // From master xprv text (depth 0). Throws tavro::Error on an invalid key,
  // a key that is not a master key, an account index >= 2^31, or multisig
  // (not supported).
  static PublicKeyGenerator fromMasterXPrv(std::string_view xprvText, bool multisig = false,
                                           uint32_t accountIndex = 0);

  // Address texts of indexes first .. end-1 on `networkId`, in index order.
  // Throws on an unknown network or when end < first or end > 2^31.
  std::vector<std::string> receiveAddressAsStrings(std::string_view networkId, uint32_t first, uint32_t end) const;
  std::vector<std::string> changeAddressAsStrings(std::string_view networkId, uint32_t first, uint32_t end) const;

 private:
  PublicKeyGenerator(XPub receive, XPub change) : receive_(std::move(receive)), change_(std::move(change)) {}

  XPub receive_;
  XPub change_;
};

class PrivateKeyGenerator {
 public:
  // Same arguments and failures as PublicKeyGenerator::fromMasterXPrv.
  explicit PrivateKeyGenerator(std::string_view xprvText, bool multisig = false, uint32_t accountIndex = 0);

  // Key `index` (< 2^31) of the receive or change chain.
  PrivateKey receiveKey(uint32_t index) const;
  PrivateKey changeKey(uint32_t index) const;

  // Keys of indexes first .. end-1 in index order (end <= 2^31).
  std::vector<PrivateKey> receiveKeys(uint32_t first, uint32_t end) const;
  std::vector<PrivateKey> changeKeys(uint32_t first, uint32_t end) const;

 private:
  explicit PrivateKeyGenerator(const XPrv& account)
      : receive_(account.deriveChild(kReceiveChain)), change_(account.deriveChild(kChangeChain)) {}

  XPrv receive_;
  XPrv change_;
};

}  // namespace tavro::sdk
