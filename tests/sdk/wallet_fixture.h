// Shared set-up of the wallet tests: a fresh data folder per test, cheap
// Argon2id, known phrases, and helpers that run wallet coroutines to the end.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "rpc_test_node.h"
#include "sdk/bip32.h"
#include "sdk/key_generators.h"
#include "sdk/mnemonic.h"
#include "sdk/wallet.h"

namespace tavro::sdk::testing {

// Fixed phrases keep derived addresses and ids identical across tests, folders and wallets.
inline const std::string kPhrase12 =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
inline const std::string kPhrase24 =
    "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo vote";
inline const std::string kPassword = "correct horse battery";

// The address the key generators give for a phrase, independent of the
// wallet's own derivation.
inline std::string generatorAddress(const std::string& phrase, bool change, uint32_t index,
                                    const std::string& network = "devnet") {
  XPrv master(Mnemonic(phrase).toSeed());
  auto generator = PublicKeyGenerator::fromMasterXPrv(master.toString());
  auto list = change ? generator.changeAddressAsStrings(network, index, index + 1)
                     : generator.receiveAddressAsStrings(network, index, index + 1);
  return list.front();
}

inline Bytes readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class WalletTest : public ::testing::Test {
 protected:
  WalletTest() {
    // mkdtemp fills in the XXXXXX in the buffer in place, giving each test its own folder, which
    // the destructor removes.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-wallet-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~WalletTest() override { std::filesystem::remove_all(dir); }

  // An empty folder means the test's own folder; the KDF limits of 1 and 8 * 1024 keep password
  // hashing cheap in tests.
  std::unique_ptr<Wallet> makeWallet(std::string url = "ws://127.0.0.1:9", std::filesystem::path folder = {}) {
    WalletOptions options;
    options.networkId = "devnet";
    options.url = std::move(url);
    options.dataDir = folder.empty() ? dir : folder;
    options.kdfOpsLimit = 1;
    options.kdfMemLimit = 8 * 1024;
    return Wallet::create(io.get_executor(), options);
  }

  template <class T>
  T run(asio::awaitable<T> work) {
    return runOn(io, std::move(work));
  }
  void run(asio::awaitable<void> work) { runOn(io, std::move(work)); }

  template <class T>
  std::string failure(asio::awaitable<T> work) {
    return errorOf(io, std::move(work));
  }

  // A file holding one phrase and its account; returns the account.
  AccountDescriptor createWithAccount(Wallet& wallet, const std::string& phrase = kPhrase12,
                                      const std::string& password = kPassword) {
    // The order is required: the file first, then the key data under the file password, then the
    // account referencing the returned key id.
    run(wallet.walletCreate({password}));
    std::string keyId = run(wallet.prvKeyDataCreate({password, "mnemonic", phrase, "First"}));
    return run(wallet.accountsCreate({password, "bip32", "First", keyId}));
  }

  std::filesystem::path mainFile() const { return dir / "main"; }

  asio::io_context io;
  std::filesystem::path dir;
};

// Compares the six descriptor fields the tests rely on, one by one.
inline bool sameDescriptor(const AccountDescriptor& a, const AccountDescriptor& b) {
  return a.accountId == b.accountId && a.accountName == b.accountName && a.receiveAddress == b.receiveAddress &&
         a.changeAddress == b.changeAddress && a.addresses == b.addresses && a.prvKeyDataIds == b.prvKeyDataIds;
}

}  // namespace tavro::sdk::testing
