/*
 * Supplies the key tests with fixed phrases read from the vectors file, reference addresses
 * derived straight from a phrase, a scripted wallet that hands out queued addresses, and a fixture
 * that stores an account and opens the engine on it. The fixture's wallet factory builds either a
 * real SDK wallet with cheap key derivation or an AddressWallet whose pointer it keeps in
 * builtWallets. addStoredWallet or rememberWallet must run before openAs, because openAs derives
 * public generators from the encrypted phrase they write under kSeedsKey. kPassword both encrypts
 * that phrase and becomes the engine's signing secret, so the two always agree.
 */
#include "engine/keys/keys_test_support.h"

#include <fstream>

#include "engine/engine_test_peer.h"
#include "engine/keys/key_derivation.h"
#include "engine/registry/wallet_records.h"
#include "sdk/cipher.h"

namespace tavro::engine::testing {

// The phrase is the second field of the english entry at `index`; an index beyond the file throws
// from at().
std::string bip39Phrase(size_t index) {
  std::ifstream file(std::string(TAVRO_TEST_DATA_DIR) + "/bip39-vectors.json");
  return nlohmann::json::parse(file).at("english").at(index).at(1).get<std::string>();
}

// Derives the one-element range from index to index + 1 and returns its only address.
std::string receiveAddressOf(const std::string& phrase, uint32_t index, const std::string& networkId) {
  return publicGeneratorOf(phrase).receiveAddressAsStrings(networkId, index, index + 1).at(0);
}

std::string changeAddressOf(const std::string& phrase, uint32_t index, const std::string& networkId) {
  return publicGeneratorOf(phrase).changeAddressAsStrings(networkId, index, index + 1).at(0);
}

boost::asio::awaitable<std::string> AddressWallet::accountsCreateNewAddress(std::string accountId,
                                                                            sdk::NewAddressKind) {
  // The call is recorded before any wait, so calls counts every request that reached the wallet,
  // including one held at the gate or refused for an empty queue.
  calls.push_back("accountsCreateNewAddress:" + accountId);
  if (holdCreate) co_await holdCreate->wait();
  if (nextAddresses.empty()) throw Error("no address scripted");
  std::string address = nextAddresses.front();
  nextAddresses.pop_front();
  co_return address;
}

KeysFixture::KeysFixture(bool realSdkWallet)
    : EngineFixture([this, realSdkWallet] {
        EngineDependencies deps;
        if (realSdkWallet) {
          deps.walletFactory = [](boost::asio::any_io_executor executor, sdk::WalletOptions options) {
            // The lowest-cost key derivation settings, so creating a real wallet file runs quickly
            // in tests.
            options.kdfOpsLimit = 1;
            options.kdfMemLimit = 8192;
            return sdk::Wallet::create(std::move(executor), std::move(options));
          };
        } else {
          // The engine owns the built wallet; builtWallets keeps only a raw pointer so tests can
          // script it.
          deps.walletFactory = [this](boost::asio::any_io_executor, sdk::WalletOptions options) {
            auto built = std::make_unique<AddressWallet>(std::move(options));
            builtWallets.push_back(built.get());
            return built;
          };
        }
        deps.addressOf = [](const std::string& key, const std::string& networkId) {
          return sdk::PrivateKey(key).toAddress(networkId).toString();
        };
        return deps;
      }()) {}

sdk::AccountDescriptor KeysFixture::addStoredWallet(const std::string& accountId, const std::string& phrase) {
  sdk::AccountDescriptor descriptor;
  descriptor.accountId = accountId;
  descriptor.accountName = accountId;
  // Both addresses are index 0 on the engine's current network, so the network must be set before
  // this call.
  descriptor.receiveAddress = receiveAddressOf(phrase, 0, engine->networkId());
  descriptor.changeAddress = changeAddressOf(phrase, 0, engine->networkId());
  descriptor.prvKeyDataIds = {"key-" + accountId};
  rememberWallet(descriptor, phrase);
  return descriptor;
}

void KeysFixture::rememberWallet(const sdk::AccountDescriptor& descriptor, const std::string& phrase) {
  // The first key data id keys the phrase in the seeds map; the phrase is merged into the existing
  // map, encrypted with kPassword at minimal cost.
  const std::string& keyDataId = descriptor.prvKeyDataIds.at(0);
  StringMap seeds = readStringMap(*store, kSeedsKey);
  seeds[keyDataId] = sdk::encryptXChaCha20Poly1305(phrase, kPassword, sdk::KdfCost{1, 8});
  writeStringMap(*store, kSeedsKey, seeds);

  WalletSummary summary;
  summary.accountId = descriptor.accountId;
  summary.prvKeyDataId = keyDataId;
  summary.alias = descriptor.accountName;
  summary.receiveAddress = descriptor.receiveAddress;
  summary.hasSeed = true;
  EngineTestPeer::state(*engine).wallets.push_back(summary);
  // The cached descriptor lets the engine look up the account by id.
  EngineTestPeer::state(*engine).descriptorCache[descriptor.accountId] = descriptor;
}

void KeysFixture::openAs(const sdk::AccountDescriptor& descriptor) {
  if (!engine->isInitialized()) initEngine();
  engine->ensureWallet();
  // The secret and the generators are set before adoption, since adoption checks stored addresses
  // against what the phrase derives.
  EngineTestPeer::state(*engine).signingSecret = kPassword;
  EngineTestPeer::derivePubGens(*engine, kPassword);
  EngineTestPeer::adoptAccount(*engine, descriptor);
}

}  // namespace tavro::engine::testing
