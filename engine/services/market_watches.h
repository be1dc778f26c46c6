// The screens' watches of the market ticker. The process has one
// MarketFeed, made and started by the first watch; a watch only tells its
// owner that the ticker changed (the ticker itself reaches the screens in
// the engine's state). Used on the engine thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "engine/services/market_feed.h"

namespace tavro::engine {

class MarketWatches {
 public:
  using FeedFactory = std::function<std::unique_ptr<MarketFeed>()>;

  // `changed` runs on every ticker change while any watch is on.
  MarketWatches(FeedFactory makeFeed, std::function<void()> changed)
      : makeFeed_(std::move(makeFeed)), changed_(std::move(changed)) {}
  MarketWatches(const MarketWatches&) = delete;
  MarketWatches& operator=(const MarketWatches&) = delete;

  // The feed, made on first use.
  MarketFeed& feed();
  // None before the first usable fetch.
  std::optional<MarketTicker> ticker() const;
  // A new watch; the id ends it.
  uint64_t watch();
  // Ends a watch; an unknown id is ignored.
  void unwatch(uint64_t id);

 private:
  FeedFactory makeFeed_;
  std::function<void()> changed_;
  std::unique_ptr<MarketFeed> feed_;
  std::map<uint64_t, std::function<void()>> unsubscribes_;
  uint64_t nextId_ = 0;
};

}  // namespace tavro::engine
