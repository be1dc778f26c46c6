// Hash functors so outpoints and 32-byte hashes can key unordered maps.
// The ids are already uniform hashes, so their first bytes are enough.
#pragma once

#include <cstring>
#include <functional>

#include "sdk/types.h"

namespace tavro::devnet {

struct Hash32Hasher {
  size_t operator()(const sdk::Hash32& hash) const noexcept {
    size_t value;
    std::memcpy(&value, hash.data(), sizeof value);
    return value;
  }
};

struct OutpointHasher {
  size_t operator()(const sdk::Outpoint& outpoint) const noexcept {
    return Hash32Hasher{}(outpoint.transactionId) ^ (static_cast<size_t>(outpoint.index) * 0x9e3779b97f4a7c15ULL);
  }
};

}  // namespace tavro::devnet
