// Size budgets of sealed requests.
#pragma once

#include <cstddef>

namespace tavro::inference {

// Largest payload of a sealed request.
inline constexpr size_t kMaxSealedPayload = 65'536;

// Bytes left for the prompt plaintext when sealing to `recipients` miners
// within `budget` payload bytes (capped at 65,536): the budget less the
// 52-byte request head, the 51-byte envelope head, 80 bytes per recipient and
// the 16-byte prompt tag; never below 0.
size_t maxSealedPromptBytes(size_t recipients, size_t budget = kMaxSealedPayload);

// The payload budget of a request spending `inputs` coins: the payload shares
// the transaction's size and mass limits with the inputs' signatures, so many
// inputs leave little room. Never below 0.
size_t sealedPayloadBudget(size_t inputs);

}  // namespace tavro::inference
