// The system's cryptographically secure random source (libsodium).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tavro::sdk {

// Initialises libsodium once per process; throws tavro::Error if it cannot.
// Every sodium-backed operation of the SDK calls this first.
void ensureSodium();

// Fills `out` with random bytes.
void randomBytes(std::span<uint8_t> out);

template <size_t N>
std::array<uint8_t, N> randomArray() {
  std::array<uint8_t, N> out;
  randomBytes(out);
  return out;
}

}  // namespace tavro::sdk
