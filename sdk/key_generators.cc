/*
 * Derives wallet account keys along m/44'/111111'/account' from a master extended private key.
 * Each generator splits the account into its receive and change chains once, when it is made.
 * PublicKeyGenerator keeps only the public chain keys and turns child indexes into
 * pay-to-public-key address texts. PrivateKeyGenerator keeps the private chain keys and returns
 * child private keys. The range helpers share one check and reuse one child deriver per call over
 * a half-open index range.
 */
#include "sdk/key_generators.h"

#include "sdk/address.h"
#include "sdk/error.h"
#include "sdk/network.h"

namespace tavro::sdk {

namespace {

// m/44'/111111'/account' of a master key.
XPrv accountKey(std::string_view xprvText, bool multisig, uint32_t accountIndex) {
  if (multisig) throw Error("Multisig accounts are not supported.");
  // The account level is hardened by adding kHardened below, which only stays in range for indexes
  // under it.
  if (accountIndex >= kHardened) throw Error("Invalid account index.");
  const XPrv master = XPrv::fromString(xprvText);
  // Depth 0 marks a master key; an account-level key given here would be derived from again,
  // silently yielding other keys.
  if (master.info().depth != 0) throw Error("Expected a master extended private key.");
  return master.deriveChild(44 + kHardened).deriveChild(kCoinType + kHardened).deriveChild(accountIndex + kHardened);
}

void checkRange(uint32_t first, uint32_t end) {
  // Half-open range first .. end-1: first == end gives no keys, and end up to kHardened keeps
  // every index non-hardened.
  if (end < first || end > kHardened) throw Error("Invalid key index range.");
}

std::vector<std::string> addresses(const XPub& chain, std::string_view networkId, uint32_t first, uint32_t end) {
  checkRange(first, end);
  // The prefix is resolved once, before any derivation, so an unknown network fails without doing
  // that work.
  const std::string prefix = addressPrefixFor(networkId);
  PublicChildDeriver deriver(chain);
  std::vector<std::string> out;
  out.reserve(end - first);
  for (uint32_t i = first; i < end; ++i) {
    out.push_back(Address(prefix, AddressVersion::PubKey, deriver.childXOnlyKey(i)).toString());
  }
  return out;
}

std::vector<PrivateKey> keys(const XPrv& chain, uint32_t first, uint32_t end) {
  checkRange(first, end);
  PrivateChildDeriver deriver(chain);
  std::vector<PrivateKey> out;
  out.reserve(end - first);
  for (uint32_t i = first; i < end; ++i) out.push_back(deriver.child(i));
  return out;
}

}  // namespace

PublicKeyGenerator PublicKeyGenerator::fromMasterXPrv(std::string_view xprvText, bool multisig,
                                                     uint32_t accountIndex) {
  const XPrv account = accountKey(xprvText, multisig, accountIndex);
  const XPub accountPublic = account.toPublic();
  return PublicKeyGenerator(accountPublic.deriveChild(kReceiveChain), accountPublic.deriveChild(kChangeChain));
}

std::vector<std::string> PublicKeyGenerator::receiveAddressAsStrings(std::string_view networkId, uint32_t first,
                                                                     uint32_t end) const {
  return addresses(receive_, networkId, first, end);
}

std::vector<std::string> PublicKeyGenerator::changeAddressAsStrings(std::string_view networkId, uint32_t first,
                                                                    uint32_t end) const {
  return addresses(change_, networkId, first, end);
}

PrivateKeyGenerator::PrivateKeyGenerator(std::string_view xprvText, bool multisig, uint32_t accountIndex)
    : PrivateKeyGenerator(accountKey(xprvText, multisig, accountIndex)) {}

PrivateKey PrivateKeyGenerator::receiveKey(uint32_t index) const { return PrivateChildDeriver(receive_).child(index); }

PrivateKey PrivateKeyGenerator::changeKey(uint32_t index) const { return PrivateChildDeriver(change_).child(index); }

std::vector<PrivateKey> PrivateKeyGenerator::receiveKeys(uint32_t first, uint32_t end) const {
  return keys(receive_, first, end);
}

std::vector<PrivateKey> PrivateKeyGenerator::changeKeys(uint32_t first, uint32_t end) const {
  return keys(change_, first, end);
}

}  // namespace tavro::sdk
