#include "chat/send_rules.h"

#include "chat/chat_explorer.h"
#include "chat/text_units.h"
#include "engine/support/amount_text.h"
#include "inference/models.h"

namespace tavro::chat {

bool privateInferenceActive(std::string_view networkId, std::optional<sdk::DaaScore> nodeDaa) {
  return nodeDaa && *nodeDaa >= inference::privateInferenceActivationDaa(networkId);
}

std::optional<std::string> sendRefusal(const SendReadiness& r) {
  if (!r.hasKey) return r.keyError.value_or("Wallet is locked.");
  if (trimText(r.message).empty()) return "Type a message first.";
  if (r.sending) return "Another transaction is already in progress. Please wait.";
  if (!privateInferenceActive(r.networkId, r.nodeDaa)) {
    const std::string activation =
        engine::groupThousands(std::to_string(inference::privateInferenceActivationDaa(r.networkId)));
    if (!r.nodeDaa) return "Private inference activates at DAA " + activation + ".";
    return "Private inference activates at DAA " + activation + " (now " +
           engine::groupThousands(std::to_string(*r.nodeDaa)) + ").";
  }
  if (!r.tierMiners || *r.tierMiners == 0) {
    return "No miner is serving " + r.modelName + " right now. Pick another model or try again in a moment.";
  }
  if (!r.continuation && r.matureTavi <= r.costTavi) {
    return "Balance too low: a message costs " + engine::formatTavi(r.costTavi) + " TVO.";
  }
  return std::nullopt;
}

void rememberCohorts(CohortCache& cache, const nlohmann::json& providers, int64_t now) {
  for (size_t tier = 0; tier < kChatTierCount; ++tier) {
    std::vector<std::string> cohort = tierEscrowKeys(providers, "cohort", tier);
    if (cohort.empty()) continue;
    cache[tier] = CachedCohort{{std::move(cohort), tierEscrowKeys(providers, "window", tier)}, now};
  }
}

std::optional<TierRecipients> recipientsForSend(CohortCache& cache, const nlohmann::json& providers, size_t tier,
                                                int64_t now) {
  TierRecipients fresh{tierEscrowKeys(providers, "cohort", tier), tierEscrowKeys(providers, "window", tier)};
  if (!fresh.cohort.empty()) {
    cache.at(tier) = CachedCohort{fresh, now};
    return fresh;
  }
  const std::optional<CachedCohort>& cached = cache.at(tier);
  if (cached && now - cached->fetchedAt < kCohortCacheMs) return cached->keys;
  return std::nullopt;
}

}  // namespace tavro::chat
