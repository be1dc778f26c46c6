// What the inference operations read from the node's block DAG: the sink,
// the pages of blocks after a cursor that may hold a request's response,
// and the coinbases that announce a model's escrow keys. Each call is bounded
// by kNodeReadTimeout; a failed read ends a walk with what it has.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ai/inference_operations.h"
#include "inference/response_payload.h"
#include "sdk/wallet.h"

namespace tavro::engine {

inline constexpr std::chrono::milliseconds kNodeReadTimeout{20000};

// The SDK wallet to ask, read again before every page; none ends a walk.
using WalletSource = std::function<std::shared_ptr<sdk::Wallet>()>;

// The node's sink hash (none when it names none); "Wallet is locked."
// without a wallet, else fails with the node's message.
boost::asio::awaitable<std::optional<sdk::Hash32>> sinkHashOf(std::shared_ptr<sdk::Wallet> wallet);

struct ResponseSearch {
  std::optional<inference::InferenceResult> found;
  std::string cursorHash;  // where the next search starts
};

// Walks up to `maxPages` pages of blocks after `cursorHash` ("" lets the
// node choose) for the AI response naming `requestHashHex`. The cursor
// moves to each page's last block; it stays where it was when a page is
// empty, repeats it, or cannot be read, or when the cursor is no block
// hash. A cursor the node refuses while still answering (on a block DAG
// the block may be gone from its view) is dropped and the walk goes on
// from where the node chooses.
boost::asio::awaitable<ResponseSearch> findInferenceResponse(WalletSource wallet, std::string requestHashHex,
                                                            std::string cursorHash, size_t maxPages);

// Walks back from the sink by selected parents (else the first parent), at
// most options.maxBlocks blocks, and collects the escrow keys of coinbases
// announcing `modelIdHex`, first found first, until options.want. Fails
// only as sinkHashOf does.
boost::asio::awaitable<std::vector<std::string>> scanEscrowKeys(WalletSource wallet, std::string modelIdHex,
                                                               EscrowScanOptions options);

}  // namespace tavro::engine
