// Steps shared by the engine's inference units (wallet_engine_inference*.cc).
#pragma once

#include <span>
#include <vector>

#include "engine/ai/chain_reads.h"
#include "engine/coins/coin_record.h"
#include "engine/facade/tx_in_flight_guard.h"
#include "engine/wallet_engine.h"
#include "inference/input_selection.h"

namespace tavro::engine {

// The coins as selection inputs, in the same order.
std::vector<inference::InferenceInput> inferenceInputsOf(std::span<const CoinRecord> coins);

}  // namespace tavro::engine
