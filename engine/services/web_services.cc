/*
 * Picks the web-service and IPFS gateway origin for a network, turns the services' JSON answers
 * into typed records, and turns those records back into JSON. The private helpers look up a member
 * only when the body is an object, so every parser accepts any JSON value and falls back to 0,
 * false, an empty value or nullopt. All integers go through parseApiInteger, which accepts JSON
 * numbers and decimal text alike. The toJson overloads write amounts and DAA scores as decimal
 * strings and leave counts, basis points and flags as JSON numbers. holderRewardCandidates stands
 * apart: it orders and deduplicates the addresses to ask about.
 */
#include "engine/services/web_services.h"

#include <cmath>
#include <limits>
#include <set>

#include "tavro/build_settings.h"

namespace tavro::engine {
namespace {

using nlohmann::json;

// Returns a pointer into `body`, valid only while `body` lives; null for arrays, scalars and
// missing names, so callers can pass any array element without checking its type first.
const json* member(const json& body, const char* name) {
  if (!body.is_object()) return nullptr;
  auto it = body.find(name);
  return it == body.end() ? nullptr : &*it;
}

// A missing member reads as 0, just like a malformed one, so an absent value and a zero can't be
// told apart.
int64_t integerMember(const json& body, const char* name) {
  const json* value = member(body, name);
  return value ? parseApiInteger(*value) : 0;
}

// Only a missing member or JSON null gives nullopt; any other value, even a malformed one, goes
// through parseApiInteger and so gives 0 rather than nullopt.
std::optional<int64_t> optionalIntegerMember(const json& body, const char* name) {
  const json* value = member(body, name);
  if (!value || value->is_null()) return std::nullopt;
  return parseApiInteger(*value);
}

// Only a real JSON true counts; the text "true" or the number 1 reads as false.
bool isTrue(const json& body, const char* name) {
  const json* value = member(body, name);
  return value && value->is_boolean() && value->get<bool>();
}

// Changes only the bytes A to Z and is independent of the locale; other bytes, including UTF-8
// sequences, pass unchanged.
std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Decimal text keeps values past 2^53 exact for readers that store numbers as doubles; 42 gives
// "42", nullopt gives null.
json optionalInteger(const std::optional<int64_t>& value) {
  return value ? json(std::to_string(*value)) : json(nullptr);
}

}  // namespace

// Any other network id, including an empty one, gets the test network's origin.
std::string webServiceOrigin(std::string_view networkId, std::string_view devnetOrigin) {
  if (networkId == "mainnet") return build::kWebOriginMainnet;
  if (networkId == "devnet") return devnetOrigin.empty() ? build::kDevnetWebOrigin : std::string(devnetOrigin);
  return build::kWebOriginTestnet;
}

std::string ipfsGatewayOrigin(std::string_view networkId, std::string_view devnetOrigin) {
  // Unlike webServiceOrigin, the test network gets the mainnet origin here.
  if (networkId == "devnet") return devnetOrigin.empty() ? build::kDevnetWebOrigin : std::string(devnetOrigin);
  return build::kWebOriginMainnet;
}

int64_t parseApiInteger(const json& value) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // is_number_integer is also true for unsigned values, so those are excluded here and take the
  // clamping path below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    uint64_t number = value.get<uint64_t>();
    // 18446744073709551615 gives INT64_MAX instead of wrapping to a negative value.
    return number > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(number);
  }
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (!std::isfinite(number)) return 0;
    double truncated = std::trunc(number);
    // The constant is 2^63 as a double; int64 can't hold 2^63, so `>=` keeps the cast below
    // defined, while -2^63 is exactly kMin.
    if (truncated >= 9.2233720368547758e18) return kMax;
    if (truncated <= -9.2233720368547758e18) return kMin;
    return static_cast<int64_t>(truncated);
  }
  if (!value.is_string()) return 0;
  const std::string& text = value.get_ref<const std::string&>();
  // Only "-" counts as a sign; "+5", " 5", "1.0" and "1e3" fail the digit check and give 0.
  bool negative = text.starts_with("-");
  std::string_view digits = std::string_view(text).substr(negative ? 1 : 0);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  uint64_t magnitude = 0;
  for (char c : digits) {
    auto digit = static_cast<uint64_t>(c - '0');
    // Checks before multiplying that magnitude * 10 + digit stays within uint64; longer text gives
    // 0, whereas numeric values are clamped.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) return 0;
    magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    // "-9223372036854775808" gives magnitude 2^63, which can't be negated as int64, so it maps
    // straight to kMin; a larger magnitude gives 0.
    if (magnitude > static_cast<uint64_t>(kMax) + 1) return 0;
    return magnitude == static_cast<uint64_t>(kMax) + 1 ? kMin : -static_cast<int64_t>(magnitude);
  }
  // Positive text above INT64_MAX gives 0, not kMax; "-0" gives 0.
  return magnitude > static_cast<uint64_t>(kMax) ? 0 : static_cast<int64_t>(magnitude);
}

std::optional<json> usableExplorerAnswer(unsigned status, std::string_view body) {
  // A non-2xx status gives nothing, whatever the body holds.
  if (status < 200 || status > 299) return std::nullopt;
  // With exceptions off, malformed JSON yields a discarded value instead of throwing.
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  // Arrays are accepted without looking at their elements.
  if (parsed.is_array()) return parsed;
  // Refuses scalars such as a bare number or string, and any object that has an "error" member,
  // even one set to null.
  if (!parsed.is_object() || parsed.contains("error")) return std::nullopt;
  return parsed;
}

HolderReward parseHolderReward(const std::string& address, const json& body) {
  HolderReward reward;
  reward.address = address;
  reward.virtualDaaScore = integerMember(body, "tip_daa");
  reward.effBalance = integerMember(body, "balance_tavi");
  // production_24h_tavi is read only when is_miner is a real true; otherwise the raw production
  // stays 0.
  reward.productionRaw = isTrue(body, "is_miner") ? integerMember(body, "production_24h_tavi") : 0;
  // A raw value of 0 becomes 1 and any other value is kept: a non-miner gives raw 0 and production
  // 1, while 500 gives 500 for both.
  reward.production = reward.productionRaw == 0 ? 1 : reward.productionRaw;
  reward.bracketBps = integerMember(body, "bracket_bps");
  // Both next-bracket fields stay nullopt unless next_bracket is an object; inside one, a missing
  // member still gives 0 rather than nullopt.
  if (const json* next = member(body, "next_bracket"); next && next->is_object()) {
    reward.nextBracketBps = integerMember(*next, "bps");
    reward.nextBracketBalance = integerMember(*next, "target_balance_tavi");
  }
  reward.fullBracketBalance = integerMember(body, "full_bracket_balance_tavi");
  reward.windowDaa = integerMember(body, "window_daa");
  // Always true here; nothing in the body changes it.
  reward.active = true;
  // Without an income object, every income field stays 0 and tierBase stays empty.
  if (const json* income = member(body, "income"); income && income->is_object()) {
    reward.paid = integerMember(*income, "paid_tavi");
    reward.burned = integerMember(*income, "burned_tavi");
    reward.escrow = integerMember(*income, "escrow_tavi");
    reward.inference = integerMember(*income, "inference_tavi");
    reward.incomeWindowDaa = integerMember(*income, "income_window_daa");
    if (const json* tiers = member(*income, "tier_base_tavi"); tiers && tiers->is_array()) {
      // Malformed tiers become 0 instead of being skipped, so positions match the answer's array.
      for (const json& tier : *tiers) reward.tierBase.push_back(parseApiInteger(tier));
    }
  }
  return reward;
}

ServiceStanding parseServiceStanding(const json& body) {
  ServiceStanding standing;
  standing.consecutiveMisses = integerMember(body, "consecutive_misses");
  standing.lastStrikeDaaScore = optionalIntegerMember(body, "last_strike_daa_score");
  standing.suspendedUntilDaaScore = optionalIntegerMember(body, "suspended_until_daa_score");
  // The count is the array's length, including entries without an amount, so the count and the sum
  // need not agree.
  if (const json* burns = member(body, "pending_burns"); burns && burns->is_array()) {
    standing.pendingBurnCount = static_cast<int64_t>(burns->size());
    for (const json& burn : *burns) {
      // The camelCase spelling wins when an entry has both spellings.
      const json* amount = member(burn, "burnedTavi");
      if (!amount) amount = member(burn, "burned_tavi");
      if (amount) standing.pendingBurnTavi += parseApiInteger(*amount);
    }
  }
  standing.lifetimeStrikes = integerMember(body, "lifetime_strikes");
  return standing;
}

AiAvailability parseAiAvailability(const json& body) {
  AiAvailability availability;
  availability.virtualDaaScore = integerMember(body, "virtual_daa_score");
  if (const json* id = member(body, "model_id_hex"); id && id->is_string()) {
    // Lowered like the keys of parseCapabilities, so model ids from the two answers agree in case.
    availability.modelIdHex = lowerAscii(id->get<std::string>());
  }
  availability.active = isTrue(body, "active");
  availability.available = isTrue(body, "available");
  if (const json* shards = member(body, "shards"); shards && shards->is_array()) {
    for (const json& shard : *shards) {
      // Every element adds a shard, even a non-object element, which gives a shard of zeros.
      availability.shards.push_back(
          {integerMember(shard, "tier"), integerMember(shard, "vram_gb"), integerMember(shard, "producers")});
    }
  }
  return availability;
}

std::optional<std::map<std::string, int64_t>> parseCapabilities(const json& body) {
  // A non-array body gives nullopt, while an empty array gives an empty map.
  if (!body.is_array()) return std::nullopt;
  std::map<std::string, int64_t> counts;
  for (const json& entry : body) {
    const json* id = member(entry, "model_id_hex");
    const json* count = member(entry, "miner_count");
    // Entries with the wrong types are skipped; a miner_count sent as text is refused here,
    // although parseApiInteger would read it.
    if (!id || !id->is_string() || !count || !count->is_number()) continue;
    // Ids that are equal after lowering overwrite each other: "AB" with 3, then "ab" with 5, give
    // {"ab": 5}.
    counts[lowerAscii(id->get<std::string>())] = parseApiInteger(*count);
  }
  return counts;
}

std::vector<std::string> holderRewardCandidates(const std::optional<std::string>& activeAddress,
                                                const std::vector<std::string>& receiveAddresses,
                                                const std::vector<std::string>& accountAddresses) {
  std::vector<std::string> candidates;
  std::set<std::string> seen;
  auto add = [&](const std::string& address) {
    // The cap is checked before the duplicate check, so once 20 are kept every later address is
    // dropped.
    if (address.empty() || candidates.size() >= kMaxHolderRewardCandidates) return;
    // insert reports whether the address is new, so each address keeps the place of its first
    // occurrence.
    if (seen.insert(address).second) candidates.push_back(address);
  };
  // The active address is added first, so the cap can never drop it.
  if (activeAddress) add(*activeAddress);
  for (const std::string& address : receiveAddresses) add(address);
  for (const std::string& address : accountAddresses) add(address);
  return candidates;
}

json toJson(const HolderReward& reward) {
  json tiers = json::array();
  // Tier amounts are written as decimal text, like the other amounts.
  for (int64_t base : reward.tierBase) tiers.push_back(std::to_string(base));
  // bracketBps and nextBracketBps stay JSON numbers; every amount and DAA score is written as
  // text.
  return {{"address", reward.address},
          {"virtualDaaScore", std::to_string(reward.virtualDaaScore)},
          {"effBalance", std::to_string(reward.effBalance)},
          {"productionRaw", std::to_string(reward.productionRaw)},
          {"production", std::to_string(reward.production)},
          {"bracketBps", reward.bracketBps},
          {"nextBracketBps", reward.nextBracketBps ? json(*reward.nextBracketBps) : json(nullptr)},
          {"nextBracketBalance", optionalInteger(reward.nextBracketBalance)},
          {"fullBracketBalance", std::to_string(reward.fullBracketBalance)},
          {"windowDaa", std::to_string(reward.windowDaa)},
          {"active", reward.active},
          {"paid", std::to_string(reward.paid)},
          {"burned", std::to_string(reward.burned)},
          {"escrow", std::to_string(reward.escrow)},
          {"inference", std::to_string(reward.inference)},
          {"incomeWindowDaa", std::to_string(reward.incomeWindowDaa)},
          {"tierBase", std::move(tiers)}};
}

// The counts stay JSON numbers; only the burned amount and the DAA scores are written as text.
json toJson(const ServiceStanding& standing) {
  return {{"consecutiveMisses", standing.consecutiveMisses},
          {"lastStrikeDaaScore", optionalInteger(standing.lastStrikeDaaScore)},
          {"suspendedUntilDaaScore", optionalInteger(standing.suspendedUntilDaaScore)},
          {"pendingBurnCount", standing.pendingBurnCount},
          {"pendingBurnTavi", std::to_string(standing.pendingBurnTavi)},
          {"lifetimeStrikes", standing.lifetimeStrikes}};
}

json toJson(const AiAvailability& availability) {
  json shards = json::array();
  for (const AiShard& shard : availability.shards) {
    shards.push_back({{"tier", shard.tier}, {"vramGb", shard.vramGb}, {"producers", shard.producers}});
  }
  // modelIdHex is the empty string when the answer had none.
  return {{"virtualDaaScore", std::to_string(availability.virtualDaaScore)},
          {"modelIdHex", availability.modelIdHex},
          {"active", availability.active},
          {"available", availability.available},
          {"shards", std::move(shards)}};
}

}  // namespace tavro::engine
