/*
 * Keeps listeners keyed by increasing ids, so removal and notification find them by id whatever
 * their position.
 */
#include "engine/support/change_listeners.h"

#include <algorithm>

namespace tavro::engine {

std::function<void()> ChangeListeners::add(Listener listener) {
  uint64_t id = nextId_++;
  entries_.emplace_back(id, std::move(listener));
  return [this, id] {
    std::erase_if(entries_, [id](const auto& entry) { return entry.first == id; });
  };
}

void ChangeListeners::notify() {
  // Walk by id, not by position: the vector may change under a listener.
  const uint64_t lastId = nextId_;
  uint64_t nextToCall = 0;
  while (true) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const auto& entry) { return entry.first >= nextToCall && entry.first < lastId; });
    if (it == entries_.end()) break;
    nextToCall = it->first + 1;
    // A copy, so a listener that removes itself is not destroyed while it runs.
    Listener listener = it->second;
    listener();
  }
}

}  // namespace tavro::engine
