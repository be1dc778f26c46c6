/*
 * Turns each watch into a MarketFeed subscription that skips the feed's at-once call and forwards
 * later calls to changed_, and keeps each unsubscribe function under its watch id.
 */
#include "engine/services/market_watches.h"

namespace tavro::engine {

MarketFeed& MarketWatches::feed() {
  if (!feed_) feed_ = makeFeed_();
  return *feed_;
}

std::optional<MarketTicker> MarketWatches::ticker() const {
  if (!feed_) return std::nullopt;
  return feed_->ticker();
}

uint64_t MarketWatches::watch() {
  uint64_t id = nextId_++;
  bool first = true;
  unsubscribes_[id] = feed().subscribe([this, first](const std::optional<MarketTicker>&) mutable {
    if (first) {
      first = false;  // the at-once call: nothing changed
      return;
    }
    changed_();
  });
  return id;
}

void MarketWatches::unwatch(uint64_t id) {
  auto it = unsubscribes_.find(id);
  if (it == unsubscribes_.end()) return;
  // The entry is erased before the call, so the map no longer holds the id when unsubscribe runs.
  std::function<void()> unsubscribe = std::move(it->second);
  unsubscribes_.erase(it);
  unsubscribe();
}

}  // namespace tavro::engine
