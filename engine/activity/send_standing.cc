/*
 * Turns the explorer's answer and a coin snapshot into a send's standing, and picks which recent
 * sends a pass rechecks, rotating through them.
 */
#include "engine/activity/send_standing.h"

#include <algorithm>

namespace tavro::engine {

SendStanding sendStanding(std::optional<bool> explorerKnows, const std::vector<std::string>& spends,
                          const std::set<std::string>& unspentBefore) {
  if (!explorerKnows) return SendStanding::Unknown;
  if (*explorerKnows) return SendStanding::OnChain;
  if (spends.empty()) return SendStanding::Unknown;
  // One spent coin missing from the snapshot is enough: spends {a,b} against unspent {a} give
  // LostToConflict, and against {a,b} give Waiting.
  const bool coinGone = std::any_of(spends.begin(), spends.end(),
                                    [&](const std::string& spend) { return !unspentBefore.count(spend); });
  return coinGone ? SendStanding::LostToConflict : SendStanding::Waiting;
}

std::vector<ActivityEntry> sendsToRecheck(const std::vector<ActivityEntry>& list, int64_t nowMs,
                                          std::chrono::milliseconds window, size_t limit,
                                          const std::optional<std::string>& after) {
  std::vector<const ActivityEntry*> watched;
  for (const ActivityEntry& entry : list) {
    if (entry.unconfirmed || entry.spends.empty() || entry.timestamp < nowMs - window.count()) continue;
    watched.push_back(&entry);
  }
  // start is one past `after`; when `after` is absent or unset, the pass begins at the newest
  // entry.
  size_t start = 0;
  if (after) {
    auto last = std::find_if(watched.begin(), watched.end(), [&](const ActivityEntry* e) { return e->id == *after; });
    if (last != watched.end()) start = static_cast<size_t>(last - watched.begin()) + 1;
  }
  std::vector<ActivityEntry> due;
  // The modulo wraps round: with 5 watched, `after` at index 3 and limit 3, the picks are indices
  // 4, 0, 1. An empty watched list never enters the loop, so the modulo never divides by zero.
  for (size_t i = 0; i < watched.size() && due.size() < limit; ++i) {
    due.push_back(*watched[(start + i) % watched.size()]);
  }
  return due;
}

}  // namespace tavro::engine
