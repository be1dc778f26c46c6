// Engine tests of keys and receive addresses: phrases of the published
// BIP-39 vectors, an SDK wallet that hands out scripted receive addresses,
// and an engine with a wallet adopted from a stored, encrypted phrase.
#pragma once

#include <deque>
#include <string>

#include "engine/engine_test_support.h"

namespace tavro::engine::testing {

// The phrase of entry `index` of tests/data/bip39-vectors.json (0: twelve
// "abandon ... about" words, 8: twenty-four words, 1: "legal winner ...").
std::string bip39Phrase(size_t index);

// Address text of `index` on a chain of the phrase's account.
std::string receiveAddressOf(const std::string& phrase, uint32_t index, const std::string& networkId = "mainnet");
std::string changeAddressOf(const std::string& phrase, uint32_t index, const std::string& networkId = "mainnet");

class AddressWallet : public FakeWallet {
 public:
  using FakeWallet::FakeWallet;
  std::deque<std::string> nextAddresses;  // handed out in order; empty: fails
  Gate* holdCreate = nullptr;             // when set, creation waits for it

  boost::asio::awaitable<std::string> accountsCreateNewAddress(std::string accountId,
                                                               sdk::NewAddressKind kind) override;
};

class KeysFixture : public EngineFixture {
 public:
  static constexpr char kPassword[] = "correct horse";

  // With `realSdkWallet` the engine builds the SDK's own wallet (offline,
  // cheap file key) in place of AddressWallet.
  explicit KeysFixture(bool realSdkWallet = false);

  AddressWallet& addressWallet() { return static_cast<AddressWallet&>(wallet()); }

  // Stores `phrase` (cheaply encrypted with kPassword) for a new visible
  // wallet; its descriptor has receive and change address 0 of the phrase
  // on the engine's network.
  sdk::AccountDescriptor addStoredWallet(const std::string& accountId, const std::string& phrase);
  // Stores the phrase of `descriptor`'s key data and lists it as visible.
  void rememberWallet(const sdk::AccountDescriptor& descriptor, const std::string& phrase);
  // What open() leaves: the SDK wallet, the signing secret, the public
  // generators, and `descriptor` adopted.
  void openAs(const sdk::AccountDescriptor& descriptor);
  nlohmann::json stored(const char* key) { return store->readJson(key); }
};

}  // namespace tavro::engine::testing
