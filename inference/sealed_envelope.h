// Private-inference envelopes.
//
// Sealed request payload:
//   request head [52] (as a public request) · magic "\0TWP" · version 1 ·
//   ephemeral public key [33, compressed] · nonce [12] · recipient count k ·
//   k entries in ascending key order: escrow key [32] ‖ wrapped root key [32]
//   ‖ tag [16] · prompt ciphertext ‖ tag [16]
// Sealed response body (a miner's answer):
//   magic · version 1 · nonce [12] · answer ciphertext ‖ tag [16]
//
// The prompt is encrypted once under a per-request root key; the root key is
// wrapped to each recipient by key agreement between a fresh ephemeral key
// and the recipient's x-only escrow key. The wallet re-derives the root key
// from its chat key and the request seed, so it stores nothing secret per
// request. Keys: K(salt, key, info) = HKDF-SHA256, 32 bytes:
//   wrap key     K(request salt, SHA-256(ECDH point), "kek" ‖ E ‖ R)
//   prompt key   K(request salt, root key, "prompt")
//   response key K(request salt, root key, "response" ‖ responder key)
//   root key     K(root salt, chat private key, "root" ‖ seed)
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inference/envelope_crypto.h"
#include "sdk/keys.h"
#include "sdk/types.h"

namespace tavro::inference {

inline constexpr std::array<uint8_t, 4> kEnvelopeMagic{0x00, 0x54, 0x57, 0x50};
inline constexpr uint8_t kEnvelopeVersion = 1;
inline constexpr size_t kEnvelopeHeadLength = 51;
inline constexpr size_t kResponseHeadLength = 17;
inline constexpr size_t kRecipientEntryLength = 80;
inline constexpr std::string_view kRequestSalt = "OtterHarborSignalMarkQ2";
inline constexpr std::string_view kRootSalt = "BrindleOakMemoryZ4";
// Largest reward or fee a sealed head may state (2^53 - 1).
inline constexpr uint64_t kMaxSealedAmount = 9'007'199'254'740'991;

using RootKey = EnvelopeKey;

// The root key of a request. Throws tavro::Error "invalid hex string" or
// "private key must be 32 bytes"; the message never contains the key.
RootKey deriveRequestRootKey(std::string_view privateKeyHex, std::span<const uint8_t> seed);

// The 52-byte request head. Throws tavro::Error, checking in this order:
// "invalid hex string", "model id must be 32 bytes",
// "max_tokens out of u32 range", "inference reward is not a valid u64",
// "priority fee is not a valid u64".
sdk::Bytes encodeSealedHeader(std::string_view modelIdHex, int64_t maxTokens, uint64_t inferenceRewardTavi,
                              uint64_t priorityFeeTavi);

struct SealParams {
  std::string modelIdHex;
  int64_t maxTokens = 0;
  uint64_t inferenceRewardTavi = 0;
  uint64_t priorityFeeTavi = 0;
  std::string prompt;  // UTF-8 text, or the compressed form's bytes
  std::vector<std::string> recipientsHex;
  std::span<const uint8_t> rootKey;
};

// The sealed payload as lower-case hex, with a fresh nonce and ephemeral key
// every call. Throws tavro::Error: "invalid hex string",
// "escrow key must be 32 bytes",
// "no recipients: no miner of this tier is eligible right now",
// "too many recipients: {n}", "root key must be 32 bytes",
// "prompt of {n} bytes does not fit (maximum {max} for {k} recipients)",
// the head's messages, or when a recipient key is not on the curve.
std::string sealInferenceRequest(const SealParams& params);

// The answer text of a sealed response body, malformed UTF-8 replaced by
// U+FFFD. The request id and the responder's escrow key are authenticated, so
// a body made for another request or by another miner does not open. Throws
// tavro::Error: "not a private-inference envelope",
// "unsupported envelope version", "invalid hex string", or
// "The response could not be decrypted." when the tag does not verify.
std::string openSealedResponse(std::span<const uint8_t> rootKey, std::string_view requestIdHex,
                               std::string_view responderPubkeyHex, std::span<const uint8_t> body);

// What a recipient miner reads from a sealed request.
struct OpenedRequest {
  std::array<uint8_t, 32> modelId{};
  uint32_t maxTokens = 0;
  sdk::Tavi inferenceRewardTavi = 0;
  sdk::Tavi priorityFeeTavi = 0;
  RootKey rootKey;
  sdk::Bytes prompt;  // UTF-8, already expanded when it was compressed
};

// Opens a sealed request payload with the escrow private key of one of its
// recipients (the miner's side). Throws tavro::Error:
// "not a private-inference envelope", "unsupported envelope version",
// "not a recipient of this request", "The request could not be decrypted."
// (a tag that does not verify), or the prompt expansion's failures.
OpenedRequest openSealedRequest(std::span<const uint8_t> payload, const sdk::PrivateKey& escrowKey);

// A sealed response body for `answer`, with a fresh nonce (the miner's side).
// Throws tavro::Error "root key must be 32 bytes" or "invalid hex string".
sdk::Bytes sealInferenceResponse(std::span<const uint8_t> rootKey, std::string_view requestIdHex,
                                 std::string_view responderPubkeyHex, std::string_view answer);

}  // namespace tavro::inference
