/*
 * Fills buffers from libsodium's random source, initialising the library on first use.
 */
#include "sdk/random.h"

#include <sodium/core.h>
#include <sodium/randombytes.h>

#include "sdk/error.h"

namespace tavro::sdk {

void ensureSodium() {
  // Static local: sodium_init runs once, and a failure is remembered.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw Error("The cryptography library could not be initialised.");
}

void randomBytes(std::span<uint8_t> out) {
  ensureSodium();
  randombytes_buf(out.data(), out.size());
}

}  // namespace tavro::sdk
