// Inference responses on chain: a miner's response transaction names the
// request it answers and carries the IPFS address (CID v0) of the answer.
//
// Response payload (little-endian): request id [32] · escrow window end u64 ·
// result multihash [34] (0x12 0x20 then the SHA-256 digest) · tokens u32 ·
// fields of the longer forms. Accepted lengths: 78, 142, 174, and 175 + 97k
// where byte 174 holds the count k > 0.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sdk/types.h"

namespace tavro::inference {

// The response subnetwork id as text: 0x04 then 19 zero bytes.
inline constexpr std::string_view AI_RESPONSE_SUBNETWORK_ID = "0400000000000000000000000000000000000000";

struct InferenceResult {
  std::string requestHashHex;  // lower case
  std::string cidV0;           // base58 of the multihash, "Qm..."
};

// The request id and answer CID of a response payload (hex, optionally
// "0x"-prefixed), or nothing when it is not hex, has a length outside the
// accepted set, or its multihash is not a 32-byte SHA2-256 one.
std::optional<InferenceResult> parseInferenceResult(std::string_view payloadHex);

// Bitcoin-alphabet base58 without checksum; each leading zero byte is a "1".
std::string base58Encode(std::span<const uint8_t> bytes);

// The gateway address of a CID: gateway origin, "/ipfs/", CID.
std::string ipfsUrl(std::string_view cid, std::string_view gateway);

}  // namespace tavro::inference
