// Who a sealed request is sealed to. Miners are ranked per request by a hash
// of the request seed and their escrow key, so each request picks its own
// fair subset of at most 128 recipients without any coordination.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/types.h"

namespace tavro::inference {

inline constexpr size_t MAX_SEALED_RECIPIENTS = 128;
inline constexpr size_t kRequestSeedLength = 36;
// Domain tag of recipient ranking: the 20 ASCII bytes "TavroPrivateCohortV1".
inline constexpr std::string_view kRankingTag = "TavroPrivateCohortV1";

using RequestSeed = std::array<uint8_t, kRequestSeedLength>;
using EscrowKey = std::array<uint8_t, 32>;

// The seed of a request: the id of its first input's previous transaction
// followed by that input's index (u32 little-endian). Throws tavro::Error
// "invalid hex string" or "transaction id must be 32 bytes".
RequestSeed requestSeedFromOutpoint(std::string_view transactionIdHex, uint32_t index);

// BLAKE2b-256 of the ranking tag ‖ seed ‖ key; lower ranks are chosen first.
sdk::Hash32 recipientRank(std::span<const uint8_t> seed, std::span<const uint8_t> key);

// Hex keys lower-cased, de-duplicated, decoded and sorted by byte order.
// Throws tavro::Error "invalid hex string" or "escrow key must be 32 bytes".
std::vector<EscrowKey> decodeEscrowKeys(std::span<const std::string> keysHex);

// The recipients of a request: the cohort (the miners known to serve the
// model), cut to its 128 lowest-ranked keys when larger, topped up with the
// lowest-ranked window keys not already chosen, up to 128 in all. Returned in
// key byte order as lower-case hex. Ties in rank fall back to key order.
// Throws as decodeEscrowKeys does.
std::vector<std::string> selectRecipients(std::span<const uint8_t> seed, std::span<const std::string> cohortHex,
                                          std::span<const std::string> windowHex = {});

}  // namespace tavro::inference
