// The rules a chat send is held to before anything is paid: whether a
// message may go out at all (readiness), and which miners it is sealed to
// when the fresh miner list has none of the tier (the cohort cache).
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/chat_tiers.h"
#include "engine/support/engine_error.h"
#include "sdk/types.h"

namespace tavro::chat {

// A cached cohort is used for this long after it was fetched.
inline constexpr int64_t kCohortCacheMs = 300'000;

// Private inference applies once the node's DAA score reaches the network's
// activation score.
bool privateInferenceActive(std::string_view networkId, std::optional<sdk::DaaScore> nodeDaa);

struct SendReadiness {
  bool hasKey = false;
  std::optional<std::string> keyError;
  engine::ErrorKind keyErrorKind = engine::ErrorKind::Locked;
  std::string_view message;  // after the search command is removed
  bool sending = false;
  std::string_view networkId;
  std::optional<sdk::DaaScore> nodeDaa;
  std::optional<size_t> tierMiners;  // none while no miner list is known
  std::string modelName;
  sdk::Tavi matureTavi = 0;
  sdk::Tavi costTavi = 0;
  bool continuation = false;  // a continuation does not look at the balance
};

// Why a message cannot be sent now, in the words the screen shows for it and
// with its kind; none when it can. Checked in this order: key, empty
// message, a send under way, activation, miners of the tier, balance
// (strictly above the cost).
std::optional<engine::EngineError> sendRefusal(const SendReadiness& readiness);

// The escrow keys of one tier's cohort and window.
struct TierRecipients {
  std::vector<std::string> cohort;
  std::vector<std::string> window;
};

struct CachedCohort {
  TierRecipients keys;
  int64_t fetchedAt = 0;  // ms since the epoch
};

using CohortCache = std::array<std::optional<CachedCohort>, kChatTierCount>;

// Remembers every tier's non-empty cohort of a miner list fetched at `now`.
void rememberCohorts(CohortCache& cache, const nlohmann::json& providers, int64_t now);

// The keys a send of `tier` seals to: the fresh list's cohort and window
// when its cohort is not empty (and cached), else the tier's cached keys
// while younger than five minutes, else none.
std::optional<TierRecipients> recipientsForSend(CohortCache& cache, const nlohmann::json& providers, size_t tier,
                                                int64_t now);

}  // namespace tavro::chat
