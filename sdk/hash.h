// Hash functions: SHA-256 (OpenSSL), BLAKE2b-256 keyed or unkeyed (libsodium)
// and HMAC-SHA512 (OpenSSL).
#pragma once

#include <sodium/crypto_generichash.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "sdk/types.h"

namespace tavro::sdk {

using Hash64 = std::array<uint8_t, 64>;

Hash32 sha256(std::span<const uint8_t> data);

// BLAKE2b with a 32-byte digest; `key` (0..64 bytes) makes it a keyed hash
// (a MAC). Throws tavro::Error on a key longer than 64 bytes.
Hash32 blake2b256(std::span<const uint8_t> data, std::span<const uint8_t> key = {});

// Incremental BLAKE2b-256, for hashing a message assembled from many parts
// without copying them together.
class Blake2b256 {
 public:
  explicit Blake2b256(std::span<const uint8_t> key = {});
  Blake2b256& update(std::span<const uint8_t> data);
  // Finishes the hash; the object must not be updated afterwards.
  Hash32 finish();

 private:
  crypto_generichash_state state_;
};

Hash64 hmacSha512(std::span<const uint8_t> key, std::span<const uint8_t> data);

// HMAC-SHA512 under one key, computed many times: the key schedule is done
// once, so each `compute` costs only the hashing. Not thread-safe; one
// instance per thread.
class HmacSha512 {
 public:
  explicit HmacSha512(std::span<const uint8_t> key);
  ~HmacSha512();
  HmacSha512(const HmacSha512&) = delete;
  HmacSha512& operator=(const HmacSha512&) = delete;

  // HMAC of the concatenation first ‖ second, written to `out`.
  void compute(std::span<const uint8_t> first, std::span<const uint8_t> second,
               std::span<uint8_t, 64> out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tavro::sdk
