#include "engine/activity/send_standing.h"

#include <algorithm>

namespace tavro::engine {

SendStanding sendStanding(std::optional<bool> explorerKnows, const std::vector<std::string>& spends,
                          const std::set<std::string>& unspentBefore) {
  if (!explorerKnows) return SendStanding::Unknown;
  if (*explorerKnows) return SendStanding::OnChain;
  if (spends.empty()) return SendStanding::Unknown;
  const bool coinGone = std::any_of(spends.begin(), spends.end(),
                                    [&](const std::string& spend) { return !unspentBefore.count(spend); });
  return coinGone ? SendStanding::LostToConflict : SendStanding::Waiting;
}

std::vector<ActivityEntry> sendsToRecheck(const std::vector<ActivityEntry>& list, int64_t nowMs,
                                          std::chrono::milliseconds window, size_t limit) {
  std::vector<ActivityEntry> due;
  for (const ActivityEntry& entry : list) {
    if (due.size() >= limit) break;
    if (entry.unconfirmed || entry.spends.empty() || entry.timestamp < nowMs - window.count()) continue;
    due.push_back(entry);
  }
  return due;
}

}  // namespace tavro::engine
