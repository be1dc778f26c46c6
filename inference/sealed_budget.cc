/*
 * Computes how many bytes a sealed request may use. sealedPayloadBudget bounds the payload by
 * transaction size and mass for a given input count. maxSealedPromptBytes subtracts the fixed and
 * per-recipient envelope overhead from such a budget.
 */
#include "inference/sealed_budget.h"

#include <algorithm>
#include <cstdint>

namespace tavro::inference {
namespace {

constexpr int64_t kRequestHeader = 52;
constexpr int64_t kEnvelopeHead = 51;
constexpr int64_t kRecipientEntry = 80;
constexpr int64_t kPromptTag = 16;

// Transaction size and mass bounds the payload shares with the rest.
constexpr int64_t kTxSizeBound = 69'632;
constexpr int64_t kTxMassBound = 100'000;
constexpr int64_t kTxFixedBytes = 120;
constexpr int64_t kBytesPerInput = 130;
constexpr int64_t kBytesPerOutput = 60;
constexpr int64_t kSigOpMassPerInput = 1'000;
constexpr int64_t kScriptMassPerOutput = 400;
constexpr int64_t kOutputs = 3;

}  // namespace

size_t maxSealedPromptBytes(size_t recipients, size_t budget) {
  const int64_t capped = static_cast<int64_t>(std::min(budget, kMaxSealedPayload));
  // Clamp first so an absurd count cannot overflow the arithmetic.
  const int64_t count = static_cast<int64_t>(std::min<size_t>(recipients, kMaxSealedPayload));
  // With 128 recipients: 65,536 − 52 − (51 + 10,240 + 16) leaves 55,177 bytes for the prompt.
  const int64_t left = capped - kRequestHeader - (kEnvelopeHead + kRecipientEntry * count + kPromptTag);
  return static_cast<size_t>(std::max<int64_t>(0, left));
}

size_t sealedPayloadBudget(size_t inputs) {
  // The input count is clamped so the products below stay far inside int64_t.
  const int64_t n = static_cast<int64_t>(std::min<size_t>(inputs, 1'000'000));
  const int64_t base = kTxFixedBytes + kBytesPerInput * n + kOutputs * kBytesPerOutput;
  const int64_t bySize = kTxSizeBound - base;
  // Mass also charges each input 1,000 for its signature operation: 29 inputs still leave the full
  // 65,536, 30 inputs leave 64,600, and 88 or more leave 0.
  const int64_t byMass = kTxMassBound - base - kSigOpMassPerInput * n - kOutputs * kScriptMassPerOutput;
  const int64_t budget = std::min({static_cast<int64_t>(kMaxSealedPayload), bySize, byMass});
  return static_cast<size_t>(std::max<int64_t>(0, budget));
}

}  // namespace tavro::inference
