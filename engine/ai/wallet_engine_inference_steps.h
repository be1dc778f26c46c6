// Steps shared by the engine's inference units (wallet_engine_inference*.cc).
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/coins/coin_record.h"
#include "engine/spend/tx_in_flight_guard.h"
#include "engine/wallet_engine.h"
#include "inference/input_selection.h"
#include "sdk/rpc/messages.h"
#include "sdk/wallet.h"

namespace tavro::engine {

// Node reads an inference operation waits on (DAG info, block pages, blocks).
inline constexpr std::chrono::milliseconds kNodeReadTimeout{20000};

// The node's sink hash (none when it names none), within kNodeReadTimeout;
// fails with the node's message.
boost::asio::awaitable<std::optional<sdk::Hash32>> sinkHashOf(std::shared_ptr<sdk::Wallet> wallet);

// The coins as selection inputs, in the same order.
std::vector<inference::InferenceInput> inferenceInputsOf(std::span<const CoinRecord> coins);

}  // namespace tavro::engine
