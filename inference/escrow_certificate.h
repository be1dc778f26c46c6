// Escrow delegation certificates: the payout address's key signs a digest of
// a miner's escrow key, proving that the miner works for that address.
//
//   digest      = BLAKE2b-256(delegation tag [23] ‖ escrow key [32])
//   certificate = BIP-340 signature of the digest, 128 lower-case hex
#pragma once

#include <string>
#include <string_view>

#include "sdk/keys.h"
#include "sdk/types.h"

namespace tavro::inference {

inline constexpr std::string_view kEscrowKeyFormatMessage =
    "The escrow key must be 64 hex characters — copy the line the miner prints at startup.";

// The escrow key as the miner printed it, trimmed and lower-cased. Throws
// tavro::Error(kEscrowKeyFormatMessage) unless that is exactly 64 characters
// of 0-9 and a-f (so a "0x" prefix is refused).
std::string normaliseEscrowKey(std::string_view escrowKey);

// The delegation digest of a normalised escrow key.
sdk::Hash32 escrowDelegationDigest(std::string_view normalisedEscrowKey);

// The certificate of `escrowKey` (any form normaliseEscrowKey accepts) signed
// by `addressKey`, the private key of the payout address. Throws the
// normalisation failure, or "Unexpected signature length from the SDK." when
// the signature script is not 132 hex characters.
std::string signEscrowCertificate(std::string_view escrowKey, const sdk::PrivateKey& addressKey);

// True when `certificate` (128 hex characters) is the delegation of
// `escrowKey` by the key of `address`. Malformed input gives false.
bool verifyEscrowCertificate(std::string_view certificate, std::string_view escrowKey, std::string_view address);

// The flag a miner is started with: "--escrow-cert " and the certificate.
std::string escrowCertFlag(std::string_view certificate);

}  // namespace tavro::inference
