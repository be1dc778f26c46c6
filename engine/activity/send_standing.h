// Whether a sent transaction still stands after the node's chain changed
// under it. On a block DAG a transaction's block can leave the selected
// chain: without a conflict the next block merges it again, but when
// another spend of the same coins was accepted first, the transaction is
// not confirmed and nothing of it was paid. Pure rules; the engine asks
// the node and the explorer (wallet_engine_send_standing.cc).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/activity/activity_records.h"

namespace tavro::engine {

enum class SendStanding {
  OnChain,         // the explorer knows it: accepted on the selected chain
  Waiting,         // not accepted now, but every coin it spent is unspent:
                   // in the mempool, or merged again by a coming block
  LostToConflict,  // not accepted, and a coin it spent is spent elsewhere
  Unknown,         // no answer from the explorer, or no spends to compare
};

// The standing from what the explorer said of the transaction (none: no
// usable answer) and the wallet's unspent coins read before that answer
// (outpointKey): a coin read as spent before the explorer still did not
// know the transaction was spent by something else.
SendStanding sendStanding(std::optional<bool> explorerKnows, const std::vector<std::string>& spends,
                          const std::set<std::string>& unspentBefore);

// The entries to check now, at most `limit` of those accepted by the node
// once (not unconfirmed), with their spends kept, and sent within `window`
// of `nowMs`, newest first: beginning after the entry `after` (the last one
// the previous pass checked) and going round to the newest, so that
// passes check every such entry in turn however many there are (a
// consolidation sends dozens at once).
std::vector<ActivityEntry> sendsToRecheck(const std::vector<ActivityEntry>& list, int64_t nowMs,
                                          std::chrono::milliseconds window, size_t limit,
                                          const std::optional<std::string>& after);

}  // namespace tavro::engine
