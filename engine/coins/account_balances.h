// The addresses of the active account that hold coins or are in use, with
// their balances, as the address panel lists them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/session/wallet_session.h"
#include "sdk/key_generators.h"
#include "sdk/types.h"

namespace tavro::engine {

// One entry of listAccounts.
struct AddressBalance {
  std::string address;
  sdk::Tavi balanceTavi = 0;  // 0 when unknown
  std::string kind;           // "receive" or "change"
  bool isActive = false;      // the active receive address
};

struct AddressCandidate {
  std::string address;
  std::string kind;
};

// Candidates, each address once at its first place: with a generator the
// receive then the change addresses of indices 0..count-1 (none when the
// generator fails), then `receiveAddresses`, then `receiveAddress`.
std::vector<AddressCandidate> addressCandidates(const sdk::PublicKeyGenerator* generator,
                                                const std::string& networkId, uint32_t count,
                                                const std::vector<std::string>& receiveAddresses,
                                                const std::optional<std::string>& receiveAddress);

// The candidates with a balance above 0 or in use (among `receiveAddresses`
// or the active one): the active first, then by balance, highest first;
// equal balances keep the candidate order. Missing balances count as 0.
std::vector<AddressBalance> rankAddressBalances(const std::vector<AddressCandidate>& candidates,
                                                const std::map<std::string, sdk::Tavi>& balances,
                                                const std::vector<std::string>& receiveAddresses,
                                                const std::optional<std::string>& receiveAddress);

// The balance of `addresses` in a per-address report (the SDK's last balance
// event), or none when the report misses one of them: the caller then asks
// the node instead.
std::optional<Balance> balanceOfAddresses(const std::map<std::string, Balance>& reported,
                                          const std::vector<std::string>& addresses);

}  // namespace tavro::engine
