// The active wallet's receive addresses: the stored list of up to three, the
// chosen one, new ones, and the discovery of funded addresses.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <algorithm>

#include "engine/keys/receive_list.h"
#include "engine/support/messages.h"
#include "engine/wallet_engine.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine {
namespace {

// An address is prefix ":" and a 61-character payload; anything much longer
// is refused before it is parsed.
constexpr size_t kLongestAddressText = 128;

std::string receiveCapMessage() {
  return "This wallet keeps up to " + std::to_string(WalletEngine::MAX_RECEIVE_ADDRESSES) +
         " addresses. Pick one from the list instead.";
}

}  // namespace

void WalletEngine::initReceiveList() {
  if (!state_.accountId) return;
  StoredReceiveList stored =
      loadReceiveList(store_, *state_.accountId, state_.receiveAddress, MAX_RECEIVE_ADDRESSES,
                      [this](const std::string& address) { return isOwnAddress(address); });
  if (stored.dropped > 0) {
    log(LogLevel::Warning, "[wallet] dropped " + std::to_string(stored.dropped) +
                               " stored receive address(es) that this wallet does not derive");
  }
  state_.receiveAddresses = std::move(stored.addresses);
  for (const std::string& address : state_.receiveAddresses) appendMissing(state_.accountAddresses, address);
  persistReceiveList();
  if (stored.chosen) state_.receiveAddress = std::move(stored.chosen);
}

void WalletEngine::persistReceiveList() {
  if (state_.accountId) saveReceiveList(store_, *state_.accountId, state_.receiveAddresses);
}

boost::asio::awaitable<std::string> WalletEngine::newReceiveAddress() {
  if (!state_.wallet || !state_.accountId) throw EngineError(kWalletLocked);
  if (state_.txInFlight) throw EngineError(kSwitchAccountWhileBusy);
  if (state_.receiveAddresses.size() >= MAX_RECEIVE_ADDRESSES) throw EngineError(ErrorKind::InvalidInput, receiveCapMessage());

  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  std::string accountId = *state_.accountId;
  std::string address = co_await wallet->accountsCreateNewAddress(accountId, sdk::NewAddressKind::Receive);

  // The account may have been locked or switched while the SDK worked: the
  // address then belongs to a wallet that is no longer shown.
  if (state_.accountId != accountId) co_return address;
  state_.receiveAddress = address;
  appendMissing(state_.accountAddresses, address);
  if (state_.receiveAddresses.size() < MAX_RECEIVE_ADDRESSES) appendMissing(state_.receiveAddresses, address);
  persistReceiveList();
  showActiveAddressBalance();
  emit();
  co_return address;
}

void WalletEngine::selectReceiveAddress(const std::string& address) {
  if (state_.txInFlight) throw EngineError(kSwitchAccountWhileBusy);
  if (!containsText(state_.receiveAddresses, address)) throw EngineError(kNotOurAddress);
  state_.receiveAddress = address;
  if (state_.accountId) saveChosenReceiveAddress(store_, *state_.accountId, address);
  showActiveAddressBalance();
  emit();
}

void WalletEngine::useAccount(const std::string& address) {
  if (address.empty()) return;
  if (state_.txInFlight) throw EngineError(kSwitchAccountWhileBusy);
  if (!isOwnAddress(address)) throw EngineError(kNotOurAddress);
  if (!containsText(state_.receiveAddresses, address)) {
    state_.receiveAddresses.push_back(address);
    persistReceiveList();
  }
  appendMissing(state_.accountAddresses, address);
  selectReceiveAddress(address);
}

bool WalletEngine::isOwnAddress(const std::string& address) {
  if (!state_.accountId) return false;
  // Cheap refusals first: text that is no address of this network never
  // costs a derivation.
  if (address.size() > kLongestAddressText || !validateAddress(address)) return false;
  // accountAddresses holds only the account's own: its descriptor's and
  // addresses checked here or found funded among derived ones.
  if (containsText(state_.accountAddresses, address)) return true;
  if (!state_.pubGen) return false;
  if (!state_.derivedAddresses) {
    auto derived = std::make_shared<std::set<std::string>>();
    try {
      for (auto& text : state_.pubGen->receiveAddressAsStrings(state_.networkId, 0, MAX_SCAN_DEPTH)) derived->insert(text);
      for (auto& text : state_.pubGen->changeAddressAsStrings(state_.networkId, 0, MAX_SCAN_DEPTH)) derived->insert(text);
    } catch (const std::exception&) {
      derived->clear();  // a generator that fails derives nothing
    }
    state_.derivedAddresses = std::move(derived);
  }
  return state_.derivedAddresses->contains(address);
}

boost::asio::awaitable<std::vector<AddressBalance>> WalletEngine::listAccounts(uint32_t count) {
  if (!state_.wallet) co_return std::vector<AddressBalance>{};
  // Each index costs two derivations on the engine thread; the scan depth
  // bounds what a caller can ask for.
  count = std::min(count, MAX_SCAN_DEPTH);
  const std::vector<AddressCandidate> candidates = addressCandidates(
      state_.pubGen.get(), state_.networkId, count, state_.receiveAddresses, state_.receiveAddress);

  std::vector<std::string> addresses;
  addresses.reserve(candidates.size());
  for (const AddressCandidate& candidate : candidates) addresses.push_back(candidate.address);

  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  const std::optional<std::string> accountId = state_.accountId;
  std::map<std::string, sdk::Tavi> balances;
  try {
    sdk::GetBalancesByAddressesResponse answer = co_await wallet->rpc().getBalancesByAddresses(addresses);
    for (const sdk::BalanceEntry& entry : answer.entries) balances[entry.address] = entry.balance;
  } catch (const std::exception&) {
    balances.clear();  // every balance counts as 0
  }

  // Funded addresses belong to the account they were listed for only.
  if (state_.accountId == accountId) {
    bool learnt = false;
    for (const AddressCandidate& candidate : candidates) {
      auto found = balances.find(candidate.address);
      if (found != balances.end() && found->second > 0) learnt |= appendMissing(state_.accountAddresses, candidate.address);
    }
    if (learnt) emit();
  }
  co_return rankAddressBalances(candidates, balances, state_.receiveAddresses, state_.receiveAddress);
}

}  // namespace tavro::engine
