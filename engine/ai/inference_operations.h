// What the engine's inference operations take and give: public requests and
// their answers' IPFS links, sealed (private) requests with the caller's
// seal callback, escrow-key scans and escrow delegation certificates.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sdk/types.h"

namespace tavro::engine {

// A public request: `model` is a key of INFERENCE_MODELS.
struct InferenceRequest {
  std::string model;
  std::string prompt;
  int64_t maxTokens = 0;
  std::optional<sdk::Tavi> priorityFeeTavi;  // raised to the minimum fee
  bool isPrivate = false;                    // adds the marker output
};

struct InferenceSubmission {
  std::string txId;
  sdk::Tavi rewardTavi = 0;
  sdk::Tavi feeTavi = 0;
  std::string requestHashHex;  // txId in lower case
  std::string cursorHash;      // the node's sink before building; "" when none
};

struct InferenceAnswerLink {
  std::string cidV0;
  std::string url;  // on the network's IPFS gateway
};

struct InferencePoll {
  std::optional<InferenceAnswerLink> result;
  std::string cursorHash;  // where the next poll starts
};

// One coin a sealed request spends, as the seal callback receives it.
struct SealOutpoint {
  std::string transactionId;  // lower-case hex
  uint32_t index = 0;
};

// Gets the selected outpoints in input order and yields the whole sealed
// payload as hex. It may wait as long as it needs; a failure aborts the
// request before anything is built.
using SealCallback = std::function<boost::asio::awaitable<std::string>(std::vector<SealOutpoint>)>;

struct SealedInferenceRequest {
  sdk::Tavi rewardTavi = 0;
  sdk::Tavi feeTavi = 0;
  SealCallback seal;
};

struct SealedSubmission {
  std::string txId;
};

// Lifetime of a cached escrow-key list, and the default walk-back depth.
inline constexpr std::chrono::milliseconds CAPS_TTL_MS{300000};
inline constexpr size_t CAPS_SCAN_MAX_BLOCKS = 200;

struct EscrowScanOptions {
  size_t maxBlocks = CAPS_SCAN_MAX_BLOCKS;
  size_t want = 5;
};

struct EscrowDelegation {
  std::string cert;     // 128 lower-case hex characters
  std::string address;  // the receive address it verifies against
};

}  // namespace tavro::engine
