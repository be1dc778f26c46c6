// Recent sends checked against the node's chain, which may change under
// them (send_standing.h).
#include <algorithm>

#include "engine/activity/send_standing.h"
#include "engine/wallet_engine.h"

// GCC 12 pairs the coroutine frame's aligned operator new with its sized
// delete across inlined frames and warns wrongly; Boost allocates and frees
// awaitable frames with one matching pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace tavro::engine {
namespace {

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

boost::asio::awaitable<void> WalletEngine::recheckRecentSends() {
  if (recheckingSends_ || !state_.wallet || !state_.accountId) co_return;
  const auto now = std::chrono::steady_clock::now();
  if (lastSendRecheck_ && now - *lastSendRecheck_ < config_.sendRecheckInterval) co_return;
  lastSendRecheck_ = now;
  std::vector<ActivityEntry> due =
      sendsToRecheck(readLocalActivity(), nowMs(), config_.sendWatchWindow, kSendsRecheckedAtOnce, lastRechecked_);
  if (due.empty()) co_return;
  lastRechecked_ = due.back().id;

  std::weak_ptr<bool> alive = alive_;
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  recheckingSends_ = true;
  // The coins first: one read as spent before the explorer still did not
  // list the send was spent by another transaction. A send spent the coins
  // of the address that was active then.
  std::vector<std::string> addresses;
  for (const ActivityEntry& entry : due) {
    if (entry.fromAddress && std::find(addresses.begin(), addresses.end(), *entry.fromAddress) == addresses.end()) {
      addresses.push_back(*entry.fromAddress);
    }
  }
  if (addresses.empty()) addresses = activeAddresses();
  std::optional<std::vector<CoinRecord>> coins;
  try {
    coins = co_await fetchUtxos(std::move(addresses));
  } catch (const std::exception&) {
  }
  if (alive.expired()) co_return;
  if (!coins) {
    recheckingSends_ = false;
    co_return;
  }
  std::set<std::string> unspent;
  for (const CoinRecord& coin : *coins) unspent.insert(outpointKey(coin));
  bool changed = false;
  for (const ActivityEntry& entry : due) {
    if (alive.expired()) co_return;
    if (state_.wallet != wallet) break;  // locked or another node meanwhile
    std::optional<bool> known = co_await web_.knowsTransaction(entry.id);
    if (alive.expired()) co_return;
    if (state_.wallet != wallet) break;
    switch (sendStanding(known, entry.spends, unspent)) {
      case SendStanding::LostToConflict:
        // A lagging explorer can miss a transaction just accepted: only a
        // second check in a row tells.
        if (lostOnce_.insert(entry.id).second) break;
        if (activity_.markNotConfirmed(entry.id, true)) {
          changed = true;
          log(LogLevel::Info, "[wallet] transaction " + entry.id + " lost to a conflicting spend");
        }
        break;
      case SendStanding::OnChain:
        lostOnce_.erase(entry.id);
        if (activity_.markNotConfirmed(entry.id, false)) {
          changed = true;
          log(LogLevel::Info, "[wallet] transaction " + entry.id + " is on the chain again");
        }
        break;
      case SendStanding::Waiting:
        lostOnce_.erase(entry.id);
        break;
      case SendStanding::Unknown:
        break;
    }
  }
  recheckingSends_ = false;
  if (changed) emit();
}

}  // namespace tavro::engine
