// The unsigned transaction of an inference request on the AI-request
// subnetwork. Outputs, in this fixed order:
//   0  change, paying the change address
//   1  vault, carrying the inference reward to the serving miner
//   2  marker (only when above 0), paying the change address
// The fee (inputs minus outputs) is exactly the priority fee.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "inference/input_selection.h"
#include "inference/request_payload.h"
#include "sdk/transaction.h"

namespace tavro::inference {

// The request subnetwork id as text: 0x03 then 19 zero bytes.
inline constexpr std::string_view AI_REQUEST_SUBNETWORK_ID = "0300000000000000000000000000000000000000";

// OP_RETURN, a 7-byte push, then the ASCII word "aivault"; script version 0.
inline constexpr std::string_view kVaultScriptHex = "6a0761697661756c74";

struct InferenceTransactionParts {
  std::span<const InferenceInput> selected;
  sdk::Tavi changeTavi = 0;
  sdk::Tavi markerTavi = 0;
  std::string changeAddress;
  sdk::Tavi inferenceReward = 0;
  std::string payloadHex;
};

// The unsigned transaction; every input has sigOpCount 1, sequence 0, an
// empty signature script and its spent coin attached (without an address).
// Throws tavro::Error when the change address is not a payable address or the
// payload is not hex.
sdk::Transaction assembleInferenceTransaction(const InferenceTransactionParts& parts);

struct PublicInferenceParams {
  std::span<const InferenceInput> utxos;
  std::string changeAddress;
  std::string modelId;  // 64 hex characters, optionally "0x"-prefixed
  std::string prompt;   // UTF-8
  int64_t maxTokens = 0;
  sdk::Tavi inferenceReward = 0;
  sdk::Tavi priorityFee = 0;
  sdk::DaaScore currentDaaScore = 0;
  bool isPrivate = false;  // adds the 50,000,000-tavi marker output
};

// The unsigned transaction of a public request. A fee below the minimum
// throws "priority_fee {fee} below minimum 30000000"; payload and selection
// failures pass through unchanged.
sdk::Transaction buildInferenceRequest(const PublicInferenceParams& params);

}  // namespace tavro::inference
