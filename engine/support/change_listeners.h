// Who is told that the engine's state changed: the screens' snapshot
// pushers, the chat session, tests. Used on the engine thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tavro::engine {

class ChangeListeners {
 public:
  using Listener = std::function<void()>;

  // Adds `listener`; the returned function removes it again (harmless once
  // it is gone, also after clear()). It must not outlive this object.
  std::function<void()> add(Listener listener);
  // Calls every listener synchronously, in the order they were added. A
  // listener may add or remove listeners meanwhile: one removed is never
  // called again, one added waits for the next notify().
  void notify();
  // Forgets every listener.
  void clear() { entries_.clear(); }

 private:
  std::vector<std::pair<uint64_t, Listener>> entries_;
  uint64_t nextId_ = 0;
};

}  // namespace tavro::engine
