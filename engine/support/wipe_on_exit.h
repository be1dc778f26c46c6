// Wipes a string that holds a secret (a password, a phrase) when the scope
// ends, however it ends — also at the end of a coroutine that owns it.
#pragma once

#include <string>

#include "sdk/secure_memory.h"

namespace tavro::engine {

class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& secret) : secret_(secret) {}
  ~WipeOnExit() { sdk::secureWipe(secret_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& secret_;
};

}  // namespace tavro::engine
