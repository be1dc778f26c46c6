// The maker's explorer and AI web reads, answered from the devnet's chain:
// one function per path, each giving the JSON body. Member names are the
// snake-case ones the wallet reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "devnet/chain_state.h"
#include "devnet/ipfs_store.h"
#include "devnet/miner_pool.h"

namespace tavro::devnet {

// Holder-reward window: a day of DAA at ten per second.
inline constexpr uint64_t kHolderWindowDaa = 864'000;
// Blocks walked back for the current miner cohort, and for the wider window.
inline constexpr uint64_t kCohortBlocks = 200;
inline constexpr uint64_t kWindowBlocks = 2000;

struct ExplorerContext {
  const ChainState& chain;
  const MinerPool& miners;
  const IpfsStore& ipfs;
  std::string gatewayOrigin;  // where /ipfs/ is served, for answer links
};

// /api/v1/addresses/{address}: balance and the newest `limit` transactions
// ({tx_id, amount_tavi, is_spend, daa_score, is_coinbase, block_hash,
// timestamp_ms}), newest first.
nlohmann::json addressJson(const ExplorerContext& ctx, const std::string& address, size_t limit);
nlohmann::json holderRewardJson(const ExplorerContext& ctx, const std::string& address);
nlohmann::json serviceStrikesJson(const ExplorerContext& ctx, const std::string& address);
nlohmann::json balanceJson(const ExplorerContext& ctx, const std::string& address);
nlohmann::json inferencesServedJson(const ExplorerContext& ctx, const std::string& address);
nlohmann::json capabilitiesJson(const ExplorerContext& ctx);
// `modelIdHex` empty: the first served model.
nlohmann::json availabilityJson(const ExplorerContext& ctx, std::string_view modelIdHex);
nlohmann::json providersJson(const ExplorerContext& ctx);
nlohmann::json infoJson(const ExplorerContext& ctx);
nlohmann::json marketJson(const ExplorerContext& ctx, uint64_t nowMs);
// Nothing when the chain does not hold it.
std::optional<nlohmann::json> transactionJson(const ExplorerContext& ctx, const sdk::Hash32& id);
std::optional<nlohmann::json> blockJson(const ExplorerContext& ctx, const sdk::Hash32& hash);
// An inference request with its `responses` ({tx_id, responder_pubkey, cid,
// url}) and, for a sealed request, `sealed_responses` ({tx_id,
// responder_pubkey, body}: the sealed response body in hex).
std::optional<nlohmann::json> inferenceJson(const ExplorerContext& ctx, const sdk::Hash32& requestId);

// "coinbase", "funding", "inference_request", "inference_request_sealed",
// "inference_response" or "transfer".
std::string payloadType(const sdk::Transaction& tx, uint32_t indexInBlock);

}  // namespace tavro::devnet
