/*
 * Builds the address panel's list in two steps. addressCandidates gathers the generated receive
 * and change addresses plus the given receive addresses, without duplicates. rankAddressBalances
 * then keeps the ones with coins or in use, and orders them. balanceOfAddresses sums a per-address
 * report, and fails as a whole when any address is absent.
 */
#include "engine/coins/account_balances.h"

#include <algorithm>
#include <set>

#include "engine/keys/receive_list.h"

namespace tavro::engine {

std::vector<AddressCandidate> addressCandidates(const sdk::PublicKeyGenerator* generator,
                                                const std::string& networkId, uint32_t count,
                                                const std::vector<std::string>& receiveAddresses,
                                                const std::optional<std::string>& receiveAddress) {
  std::vector<AddressCandidate> candidates;
  std::set<std::string> seen;
  auto add = [&](const std::string& address, const char* kind) {
    // set::insert returns false for an address already seen, so the first kind wins: an address
    // generated as change and also listed in receiveAddresses stays "change".
    if (seen.insert(address).second) candidates.push_back({address, kind});
  };
  if (generator) {
    std::vector<std::string> receive, change;
    try {
      receive = generator->receiveAddressAsStrings(networkId, 0, count);
      change = generator->changeAddressAsStrings(networkId, 0, count);
    } catch (const std::exception&) {
      receive.clear();
      change.clear();
    }
    for (const std::string& address : receive) add(address, "receive");
    for (const std::string& address : change) add(address, "change");
  }
  for (const std::string& address : receiveAddresses) add(address, "receive");
  if (receiveAddress) add(*receiveAddress, "receive");
  return candidates;
}

std::vector<AddressBalance> rankAddressBalances(const std::vector<AddressCandidate>& candidates,
                                                const std::map<std::string, sdk::Tavi>& balances,
                                                const std::vector<std::string>& receiveAddresses,
                                                const std::optional<std::string>& receiveAddress) {
  std::vector<AddressBalance> kept;
  for (const AddressCandidate& candidate : candidates) {
    auto found = balances.find(candidate.address);
    // An address absent from the report counts as 0 and is then kept only if it is active or
    // listed.
    sdk::Tavi balance = found == balances.end() ? 0 : found->second;
    bool active = receiveAddress && *receiveAddress == candidate.address;
    if (balance > 0 || active || containsText(receiveAddresses, candidate.address)) {
      kept.push_back({candidate.address, balance, candidate.kind, active});
    }
  }
  // Example: active X at 0, Y at 5 and Z at 5, in candidate order Y then Z, rank as X, Y, Z; the
  // stable sort keeps Y before Z on the tie.
  std::stable_sort(kept.begin(), kept.end(), [](const AddressBalance& a, const AddressBalance& b) {
    if (a.isActive != b.isActive) return a.isActive;
    return a.balanceTavi > b.balanceTavi;
  });
  return kept;
}

std::optional<Balance> balanceOfAddresses(const std::map<std::string, Balance>& reported,
                                          const std::vector<std::string>& addresses) {
  // No addresses gives none, not a zero balance.
  if (addresses.empty()) return std::nullopt;
  Balance sum;
  for (const std::string& address : addresses) {
    auto found = reported.find(address);
    // One unreported address voids the whole sum; a partial sum is never returned.
    if (found == reported.end()) return std::nullopt;
    sum.mature += found->second.mature;
    sum.pending += found->second.pending;
  }
  return sum;
}

}  // namespace tavro::engine
