/*
 * Turns a recovery phrase into one hardened account's ids and extended public key, and turns that
 * public key into address texts. accountKeysFor checks the phrase, derives the master key from its
 * seed and walks three hardened levels. AccountAddresses needs only the account public key and a
 * network id: it derives the receive and change chain keys once and derives each address on
 * request.
 */
#include "sdk/wallet/account_keys.h"

#include <string>

#include "sdk/address.h"
#include "sdk/bip32.h"
#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/mnemonic.h"
#include "sdk/network.h"

namespace tavro::sdk::wallet {
namespace {

// The coin-type level of the derivation path, always used hardened.
constexpr uint32_t kCoinType = 111111;
// Ids keep only the first 8 of the 32 digest bytes, which gives 16 hex characters.
constexpr size_t kIdBytes = 8;

// The domain string is passed as the hash key, so the two id kinds differ even over the same text.
std::string idOf(std::string_view domain, std::string_view publicText) {
  Hash32 digest = blake2b256({reinterpret_cast<const uint8_t*>(publicText.data()), publicText.size()},
                             {reinterpret_cast<const uint8_t*>(domain.data()), domain.size()});
  return toHex(std::span<const uint8_t>(digest.data(), kIdBytes));
}

}  // namespace

bool isValidPhrase(std::string_view phrase) { return Mnemonic::validate(phrase); }

AccountKeys accountKeysFor(const SecretString& phrase, uint32_t accountIndex) {
  if (!Mnemonic::validate(phrase.view())) throw Error("Invalid recovery phrase.");
  Mnemonic mnemonic(phrase.str());
  XPrv master = XPrv::fromSeed(mnemonic.seedBytes().span());
  // Every level is hardened, so the account key follows only from the private master key.
  XPrv account = master.deriveChild(44 | kHardened)
                     .deriveChild(kCoinType | kHardened)
                     .deriveChild(accountIndex | kHardened);
  AccountKeys out;
  out.keyDataId = idOf("tavro-prv-key-data-id", master.toXPub());
  out.accountXPub = account.toXPub();
  out.accountId = idOf("tavro-account-id", out.accountXPub);
  return out;
}

struct AccountAddresses::Impl {
  std::string prefix;
  XPub receive;
  XPub change;
};

AccountAddresses::AccountAddresses(std::string_view accountXPub, std::string_view networkId) {
  XPub account = XPub::fromString(accountXPub);
  impl_ = std::make_unique<Impl>(
      Impl{addressPrefixFor(networkId), account.deriveChild(0), account.deriveChild(1)});
}

AccountAddresses::~AccountAddresses() = default;
AccountAddresses::AccountAddresses(AccountAddresses&&) noexcept = default;
AccountAddresses& AccountAddresses::operator=(AccountAddresses&&) noexcept = default;

std::vector<std::string> AccountAddresses::addresses(Chain chain, uint32_t first, uint32_t end) const {
  const XPub& parent = chain == Chain::Receive ? impl_->receive : impl_->change;
  PublicChildDeriver deriver(parent);
  std::vector<std::string> out;
  // A range whose end is not above first yields an empty list.
  out.reserve(end > first ? end - first : 0);
  for (uint32_t i = first; i < end; ++i) {
    XOnlyPublicKey key = deriver.childXOnlyKey(i);
    out.push_back(Address(impl_->prefix, AddressVersion::PubKey, key).toString());
  }
  return out;
}

std::string AccountAddresses::address(Chain chain, uint32_t index) const {
  return addresses(chain, index, index + 1).front();
}

}  // namespace tavro::sdk::wallet
