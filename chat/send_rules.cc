/*
 * Decides whether a chat send may go ahead and to which miner keys it is sealed. sendRefusal runs
 * its checks in a fixed order and returns the first refusal it meets. rememberCohorts fills the
 * per-tier cache from each fetched miner list. recipientsForSend prefers a fresh non-empty cohort
 * and refreshes the cache with it; otherwise it falls back to cached keys younger than
 * kCohortCacheMs.
 */
#include "chat/send_rules.h"

#include "chat/chat_explorer.h"
#include "chat/text_units.h"
#include "engine/support/amount_text.h"
#include "engine/support/messages.h"
#include "inference/models.h"

namespace tavro::chat {

bool privateInferenceActive(std::string_view networkId, std::optional<sdk::DaaScore> nodeDaa) {
  // An unknown DAA score counts as not active, so a node that has not reported one blocks sending.
  return nodeDaa && *nodeDaa >= inference::privateInferenceActivationDaa(networkId);
}

std::optional<engine::EngineError> sendRefusal(const SendReadiness& r) {
  using engine::EngineError;
  using engine::ErrorKind;
  if (!r.hasKey) {
    // A key error carries its own kind and text; without one the refusal is the generic
    // locked-wallet error.
    if (r.keyError) return EngineError(r.keyErrorKind, *r.keyError);
    return EngineError(engine::kWalletLocked);
  }
  if (trimText(r.message).empty()) return EngineError(engine::kTypeAMessage);
  if (r.sending) return EngineError(engine::kTransactionInProgress);
  if (!privateInferenceActive(r.networkId, r.nodeDaa)) {
    const std::string activation =
        engine::groupThousands(std::to_string(inference::privateInferenceActivationDaa(r.networkId)));
    if (!r.nodeDaa) return EngineError(ErrorKind::Failed, "Private inference activates at DAA " + activation + ".");
    return EngineError(ErrorKind::Failed, "Private inference activates at DAA " + activation + " (now " +
                                                 engine::groupThousands(std::to_string(*r.nodeDaa)) + ").");
  }
  if (!r.tierMiners || *r.tierMiners == 0) {
    return EngineError(ErrorKind::NotFound, "No miner is serving " + r.modelName +
                                                " right now. Pick another model or try again in a moment.");
  }
  // The comparison is strict, so a balance equal to the cost is refused: with matureTavi 10 and
  // costTavi 10 the send stops here.
  if (!r.continuation && r.matureTavi <= r.costTavi) {
    return EngineError(ErrorKind::InvalidInput,
                       "Balance too low: a message costs " + engine::formatTavi(r.costTavi) + " TVO.");
  }
  return std::nullopt;
}

void rememberCohorts(CohortCache& cache, const nlohmann::json& providers, int64_t now) {
  for (size_t tier = 0; tier < kChatTierCount; ++tier) {
    std::vector<std::string> cohort = tierEscrowKeys(providers, "cohort", tier);
    if (cohort.empty()) continue;
    // A tier whose list has an empty cohort keeps its earlier cache entry instead of being
    // cleared.
    cache[tier] = CachedCohort{{std::move(cohort), tierEscrowKeys(providers, "window", tier)}, now};
  }
}

std::optional<TierRecipients> recipientsForSend(CohortCache& cache, const nlohmann::json& providers, size_t tier,
                                                int64_t now) {
  TierRecipients fresh{tierEscrowKeys(providers, "cohort", tier), tierEscrowKeys(providers, "window", tier)};
  if (!fresh.cohort.empty()) {
    // cache.at throws std::out_of_range for a tier at or beyond kChatTierCount.
    cache.at(tier) = CachedCohort{fresh, now};
    return fresh;
  }
  const std::optional<CachedCohort>& cached = cache.at(tier);
  // For example, keys fetched at 1,000 ms are still used at 300,999 but not at 301,000.
  if (cached && now - cached->fetchedAt < kCohortCacheMs) return cached->keys;
  return std::nullopt;
}

}  // namespace tavro::chat
