// Steps shared by the engine's inference units (wallet_engine_inference*.cc).
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "engine/coin_record.h"
#include "engine/tx_in_flight_guard.h"
#include "engine/wallet_engine.h"
#include "inference/input_selection.h"
#include "sdk/rpc/messages.h"
#include "sdk/wallet.h"

namespace tavro::engine {

inline constexpr char kWalletLocked[] = "Wallet is locked.";
inline constexpr char kNoSpendableCoins[] = "No spendable UTXOs found.";
inline constexpr char kNoChangeAddress[] = "No change address available.";

// Node reads an inference operation waits on (DAG info, block pages, blocks).
inline constexpr std::chrono::milliseconds kNodeReadTimeout{20000};

// The node's sink hash (none when it names none), within kNodeReadTimeout;
// fails with the node's message.
boost::asio::awaitable<std::optional<sdk::Hash32>> sinkHashOf(std::shared_ptr<sdk::Wallet> wallet);

// Submits a signed transaction through `wallet`, which the call keeps alive.
boost::asio::awaitable<sdk::SubmitTransactionResponse> submitTransactionVia(std::shared_ptr<sdk::Wallet> wallet,
                                                                            sdk::Transaction signedTx);

// The coins as selection inputs, in the same order.
std::vector<inference::InferenceInput> inferenceInputsOf(const std::vector<CoinRecord>& coins);

}  // namespace tavro::engine
