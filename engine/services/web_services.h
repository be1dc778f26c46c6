// The maker's web services as the wallet reads them: which origin serves a
// network, and the typed records made from their JSON answers. Every reader
// here is total: hostile or malformed JSON gives zeros, empties or nothing,
// never an exception.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::engine {

// Origin of the web services (and, on devnet, of the IPFS gateway) for
// `networkId`: the mainnet origin on "mainnet", `devnetOrigin` on "devnet"
// (the build's devnet origin when empty), the test network's origin on every
// other network.
std::string webServiceOrigin(std::string_view networkId, std::string_view devnetOrigin);

// The IPFS gateway for `networkId`: the devnet origin on "devnet", else the
// mainnet web origin (also on the test network).
std::string ipfsGatewayOrigin(std::string_view networkId, std::string_view devnetOrigin);

// A 64-bit integer unchanged; another finite number truncated towards zero
// (clamped to the int64 range); a text of an optional "-" and digits read as
// a decimal integer (0 when it overflows); anything else 0.
int64_t parseApiInteger(const nlohmann::json& value);

// The body of an explorer answer when it is usable: a 2xx status and a JSON
// object without an "error" member, or a JSON array.
std::optional<nlohmann::json> usableExplorerAnswer(unsigned status, std::string_view body);

struct HolderReward {
  std::string address;
  int64_t virtualDaaScore = 0;
  int64_t effBalance = 0;
  int64_t productionRaw = 0;  // 0 unless the address is a miner
  int64_t production = 1;     // productionRaw, but 1 when that is 0
  int64_t bracketBps = 0;
  std::optional<int64_t> nextBracketBps;
  std::optional<int64_t> nextBracketBalance;
  int64_t fullBracketBalance = 0;
  int64_t windowDaa = 0;
  bool active = true;
  int64_t paid = 0;
  int64_t burned = 0;
  int64_t escrow = 0;
  int64_t inference = 0;
  int64_t incomeWindowDaa = 0;
  std::vector<int64_t> tierBase;
};

// The holder reward of `address` from a "/holder-reward" answer.
HolderReward parseHolderReward(const std::string& address, const nlohmann::json& body);

struct ServiceStanding {
  int64_t consecutiveMisses = 0;
  std::optional<int64_t> lastStrikeDaaScore;
  std::optional<int64_t> suspendedUntilDaaScore;
  int64_t pendingBurnCount = 0;
  int64_t pendingBurnTavi = 0;
  int64_t lifetimeStrikes = 0;
};

ServiceStanding parseServiceStanding(const nlohmann::json& body);

struct AiShard {
  int64_t tier = 0;
  int64_t vramGb = 0;
  int64_t producers = 0;
};

struct AiAvailability {
  int64_t virtualDaaScore = 0;
  std::string modelIdHex;  // lower case; empty when missing
  bool active = false;
  bool available = false;
  std::vector<AiShard> shards;
};

AiAvailability parseAiAvailability(const nlohmann::json& body);

// model id (lower case) -> miner count, from a "/capabilities" answer: every
// array element with a text "model_id_hex" and a numeric "miner_count".
// Nothing when the body is not an array.
std::optional<std::map<std::string, int64_t>> parseCapabilities(const nlohmann::json& body);

// The addresses holderReward() asks, in order: the active receive address,
// the receive addresses, the account addresses; each once, empty ones
// skipped, at most the first 20.
std::vector<std::string> holderRewardCandidates(const std::optional<std::string>& activeAddress,
                                                const std::vector<std::string>& receiveAddresses,
                                                const std::vector<std::string>& accountAddresses);

inline constexpr size_t kMaxHolderRewardCandidates = 20;

nlohmann::json toJson(const HolderReward& reward);
nlohmann::json toJson(const ServiceStanding& standing);
nlohmann::json toJson(const AiAvailability& availability);

}  // namespace tavro::engine
