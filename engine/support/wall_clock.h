// The wall clock as the wallet's records keep it: milliseconds since the
// epoch.
#pragma once

#include <chrono>
#include <cstdint>

namespace tavro::engine {

inline int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tavro::engine
