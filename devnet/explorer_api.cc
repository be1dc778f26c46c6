/*
 * Turns the chain state, the miner roster and the IPFS store into JSON answers for the explorer's
 * endpoints. Each function reads one ExplorerContext and changes nothing. Most read an address's
 * history from ChainState newest first and resolve each item to its block and transaction through
 * the item's location. Transaction kinds come from payloadType, model names from the first 32
 * payload bytes of a request, and responder identities from the miner whose payout address a
 * response pays. Market and strike figures are fixed or computed values, not chain data.
 */
#include "devnet/explorer_api.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "devnet/coinbase.h"
#include "devnet/ipfs_store.h"
#include "devnet/miner_models.h"
#include "devnet/network_figures.h"
#include "devnet/node.h"
#include "inference/sealed_envelope.h"
#include "sdk/hex.h"
#include "sdk/mass.h"

namespace tavro::devnet {
namespace {

using nlohmann::json;

constexpr double kTaviPerTvo = 100'000'000.0;
constexpr double kMaxSupplyTvo = 1'000'000'000.0;
// The UTXO owner key whose balance infoJson reports as the total held in escrow.
const std::string kVaultOwner = "script:6a0761697661756c74";
// Holder brackets: share of the miner cut paid from each share of the
// full-bracket balance held.
constexpr std::array<std::pair<uint64_t, uint64_t>, 4> kBrackets{{
    {0, 2500}, {2500, 5000}, {5000, 7500}, {10000, 10000}}};  // (held bps of full, paid bps)

// Position 0 in a block is its coinbase, so a history item there is a block reward.
bool isBlockCoinbase(TxLocation location) { return location.tx == 0; }

std::optional<std::string> requestModel(const sdk::Transaction& tx) {
  // A request names its model by the first 32 payload bytes, looked up as hex; shorter payloads or
  // ids with no known model give nothing.
  if (tx.subnetworkId != sdk::kAiRequestSubnetworkId || tx.payload.size() < 32) return std::nullopt;
  const auto* model = findModelById(sdk::toHex(std::span<const uint8_t>(tx.payload).first(32)));
  return model ? std::optional<std::string>(model->key) : std::nullopt;
}

}  // namespace

std::string payloadType(const sdk::Transaction& tx, uint32_t indexInBlock) {
  // A coinbase-subnetwork transaction past position 0 is a funding transaction added to the block,
  // not its reward.
  if (isCoinbaseTransaction(tx)) return indexInBlock == 0 ? "coinbase" : "funding";
  if (tx.subnetworkId == sdk::kAiResponseSubnetworkId) return "inference_response";
  if (tx.subnetworkId == sdk::kAiRequestSubnetworkId) {
    const auto& magic = inference::kEnvelopeMagic;
    // A request is sealed when the envelope magic sits at byte 52 of its payload; a payload too
    // short to hold it there is a plain request.
    bool sealed = tx.payload.size() >= 52 + magic.size() && std::equal(magic.begin(), magic.end(), tx.payload.begin() + 52);
    return sealed ? "inference_request_sealed" : "inference_request";
  }
  // Any other transaction without inputs creates coins from nothing and is labelled funding.
  return tx.inputs.empty() ? "funding" : "transfer";
}

json addressJson(const ExplorerContext& ctx, const std::string& address, size_t limit) {
  const auto& history = ctx.chain.historyOf(address);
  json transactions = json::array();
  // Walks the history from its end, newest first, stopping at `limit` entries, while
  // transaction_count still reports the full history length.
  for (auto it = history.rbegin(); it != history.rend() && transactions.size() < limit; ++it) {
    const Block& block = ctx.chain.blocks()[it->location.block];
    const sdk::Transaction& tx = block.transactions[it->location.tx];
    transactions.push_back({{"tx_id", sdk::toHex(block.txIds[it->location.tx])},
                            {"amount_tavi", it->amount},
                            {"is_spend", it->isSpend},
                            {"daa_score", block.daaScore},
                            {"is_coinbase", isCoinbaseTransaction(tx)},
                            {"block_hash", sdk::toHex(block.hash)},
                            {"timestamp_ms", block.timestampMs}});
  }
  return {{"address", address},
          {"balance_tavi", ctx.chain.utxos().balance(address)},
          {"utxo_count", ctx.chain.utxos().countOf(address)},
          {"transaction_count", history.size()},
          {"transactions", transactions}};
}

json holderRewardJson(const ExplorerContext& ctx, const std::string& address) {
  uint64_t tip = ctx.chain.virtualDaaScore();
  // When the tip is not past the window, `from` stays 0 and the whole history counts.
  uint64_t from = tip > kHolderWindowDaa ? tip - kHolderWindowDaa : 0;
  sdk::Tavi production = 0, inference = 0;
  const auto& history = ctx.chain.historyOf(address);
  // Reading newest first, the loop stops at the first item whose block is at or below the window's
  // start, so the sum covers received amounts inside the window.
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    const Block& block = ctx.chain.blocks()[it->location.block];
    if (block.daaScore <= from && from > 0) break;
    if (it->isSpend) continue;
    // Coinbase receipts count as production and AI response receipts as inference; any other
    // incoming transfer adds to neither.
    if (isBlockCoinbase(it->location)) production += it->amount;
    if (block.transactions[it->location.tx].subnetworkId == sdk::kAiResponseSubnetworkId) inference += it->amount;
  }
  sdk::Tavi balance = ctx.chain.utxos().balance(address);
  sdk::Tavi fullBalance = production * 10;
  // Example: production 100 gives a full balance of 1000; a balance of 600 is 6000 bps held,
  // capped at 10000.
  uint64_t heldBps = fullBalance == 0 ? 0 : std::min<uint64_t>(10000, balance * 10000 / fullBalance);
  size_t rung = 0;
  for (size_t i = 0; i < kBrackets.size(); ++i) {
    // Brackets are in ascending order of held share, so the last one reached wins: 6000 bps
    // reaches the third entry, which pays 7500 bps, and the next entry pays 10000 bps at a target
    // of 1000.
    if (heldBps >= kBrackets[i].first) rung = i;
  }
  json next = nullptr;
  if (rung + 1 < kBrackets.size()) {
    next = {{"bps", kBrackets[rung + 1].second},
            {"target_balance_tavi", fullBalance * kBrackets[rung + 1].first / 10000}};
  }
  json tierBase = json::array({0, 0, 0, 0, 0});
  const MinerIdentity* miner = ctx.miners.minerByPayout(address);
  // Production lands in the slot of the payout's miner tier, or in slot 0 for an address no miner
  // pays to.
  tierBase[miner ? miner->tier : 0] = production;
  return {{"address", address},
          {"tip_daa", tip},
          {"balance_tavi", balance},
          {"is_miner", production > 0},
          {"production_24h_tavi", production},
          {"bracket_bps", kBrackets[rung].second},
          {"next_bracket", next},
          {"full_bracket_balance_tavi", fullBalance},
          {"window_daa", kHolderWindowDaa},
          {"income",
           {{"paid_tavi", production},
            {"burned_tavi", 0},
            {"escrow_tavi", 0},
            {"inference_tavi", inference},
            {"income_window_daa", std::min(tip, kHolderWindowDaa)},
            {"tier_base_tavi", tierBase}}}};
}

json serviceStrikesJson(const ExplorerContext&, const std::string& address) {
  // Simulated miners answer every request they are given: no misses, no strikes.
  return {{"address", address},
          {"consecutive_misses", 0},
          {"last_strike_daa_score", nullptr},
          {"suspended_until_daa_score", nullptr},
          {"pending_burns", json::array()},
          {"lifetime_strikes", 0}};
}

json balanceJson(const ExplorerContext& ctx, const std::string& address) {
  return {{"address", address}, {"balance_tavi", ctx.chain.utxos().balance(address)}};
}

json inferencesServedJson(const ExplorerContext& ctx, const std::string& address) {
  uint64_t served = 0;
  for (const auto& item : ctx.chain.historyOf(address)) {
    if (!item.isSpend && ctx.chain.transactionAt(item.location).subnetworkId == sdk::kAiResponseSubnetworkId) {
      ++served;
    }
  }
  return {{"address", address}, {"served", served}};
}

json capabilitiesJson(const ExplorerContext& ctx) {
  json out = json::array();
  for (const auto& model : inference::INFERENCE_MODELS) {
    // Models no miner serves are left out of the list.
    size_t count = ctx.miners.minersServing(model.modelIdHex).size();
    if (count == 0) continue;
    out.push_back({{"model_id_hex", model.modelIdHex}, {"model", model.key}, {"miner_count", count}});
  }
  return out;
}

json availabilityJson(const ExplorerContext& ctx, std::string_view modelIdHex) {
  const inference::InferenceModel* model =
      modelIdHex.empty() ? &inference::INFERENCE_MODELS.front() : findModelById(modelIdHex);
  json shards = json::array();
  if (model) {
    // One shard per tier whose miners serve the model.
    std::map<uint32_t, size_t> producers;
    // std::map keeps the shards in ascending tier order.
    for (const auto* miner : ctx.miners.minersServing(model->modelIdHex)) ++producers[miner->tier];
    for (const auto& [tier, count] : producers) {
      shards.push_back({{"tier", tier}, {"vram_gb", tierVramGb(tier)}, {"producers", count}});
    }
  }
  // The id is echoed lowercased, whether it came from the model or as given.
  std::string id = model ? std::string(model->modelIdHex) : std::string(modelIdHex);
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
  return {{"virtual_daa_score", ctx.chain.virtualDaaScore()},
          {"model_id_hex", id},
          {"active", model != nullptr},
          {"available", !shards.empty()},
          {"shards", shards}};
}

json providersJson(const ExplorerContext& ctx) {
  // The miners that paid a recent block: the last kCohortBlocks form the
  // cohort, the last kWindowBlocks the wider window.
  uint64_t sinkBlue = ctx.chain.sink().blueScore;
  std::set<uint32_t> cohort, window;
  // Steps back from the sink's blue score and never reaches 0; with sink blue score 3, blue scores
  // 3, 2 and 1 are read. The walk ends at the first score no miner paid.
  for (uint64_t back = 0; back < kWindowBlocks && back < sinkBlue; ++back) {
    const MinerIdentity* miner = ctx.miners.minerForBlock(sinkBlue - back);
    if (!miner) break;
    window.insert(miner->index);
    if (back < kCohortBlocks) cohort.insert(miner->index);
  }
  // The sets hold miner indexes, so a miner that paid several recent blocks appears once and the
  // entries come in index order.
  auto entries = [&](const std::set<uint32_t>& indexes) {
    json out = json::array();
    for (uint32_t index : indexes) {
      const MinerIdentity& miner = ctx.miners.miners()[index];
      out.push_back({{"tier", miner.tier}, {"escrow_pubkey", miner.escrowKeyHex()}});
    }
    return out;
  };
  return {{"cohort", entries(cohort)}, {"window", entries(window)}};
}

json infoJson(const ExplorerContext& ctx) {
  // Fees are burned: what circulates is what was issued less the burns.
  const double issued = static_cast<double>(ctx.chain.totalIssued()) / kTaviPerTvo;
  const double burned = static_cast<double>(ctx.chain.totalBurned()) / kTaviPerTvo;
  // mined_pct is issued over the maximum supply as a fraction, not multiplied by 100.
  return {{"network", ctx.chain.params().networkId},
          {"last_daa_score", ctx.chain.virtualDaaScore()},
          {"hashrate_hps", std::round(estimatedHashrate(ctx.chain))},
          {"block_reward_tvo", static_cast<double>(kBlockRewardTavi) / kTaviPerTvo},
          {"total_blocks", ctx.chain.blocks().size()},
          {"total_txs", ctx.chain.totalTransactions()},
          {"total_supply_tvo", issued - burned},
          {"burned_tvo", burned},
          {"max_supply_tvo", kMaxSupplyTvo},
          {"mined_pct", issued / kMaxSupplyTvo},
          {"total_escrow_tvo", static_cast<double>(ctx.chain.utxos().balance(kVaultOwner)) / kTaviPerTvo},
          {"total_real_inferences", ctx.chain.inferenceResponses()}};
}

json marketJson(const ExplorerContext& ctx, uint64_t nowMs) {
  // A quiet market: the price drifts a little with the hour of the day.
  double hour = static_cast<double>((nowMs / 3'600'000) % 24);
  // The price oscillates through sin of the hour, taken as radians, and is rounded to six
  // decimals; at hour 0 it is exactly 0.0123.
  double price = std::round((0.0123 + 0.0001 * std::sin(hour)) * 1e6) / 1e6;
  // Supply here is issued less burned, matching total_supply_tvo in infoJson.
  double supply = static_cast<double>(ctx.chain.totalIssued() - ctx.chain.totalBurned()) / kTaviPerTvo;
  return {{"price_usd", price},
          {"change_24h_pct", 1.5},
          {"market_cap_usd", std::round(price * supply)},
          {"volume_24h_usd", 12345.0},
          {"updated_ms", nowMs}};
}

std::optional<json> transactionJson(const ExplorerContext& ctx, const sdk::Hash32& id) {
  auto location = ctx.chain.findTransaction(id);
  // Only accepted transactions are found; one still in the mempool gets no answer.
  if (!location) return std::nullopt;
  const Block& block = ctx.chain.blocks()[location->block];
  const sdk::Transaction& tx = block.transactions[location->tx];
  json outputs = json::array();
  for (const auto& output : tx.outputs) {
    outputs.push_back({{"amount_tavi", output.value},
                       {"address", ownerOfScript(output.scriptPublicKey, ctx.chain.params().addressPrefix)}});
  }
  json inputs = json::array();
  for (const auto& input : tx.inputs) {
    inputs.push_back({{"tx_id", sdk::toHex(input.previousOutpoint.transactionId)},
                      {"index", input.previousOutpoint.index}});
  }
  auto model = requestModel(tx);
  return json{{"tx_id", sdk::toHex(id)},
              {"block_hash", sdk::toHex(block.hash)},
              {"daa_score", block.daaScore},
              {"timestamp_ms", block.timestampMs},
              {"subnetwork", sdk::toHex(tx.subnetworkId)},
              {"mass", sdk::computeMass(tx)},
              {"payload_type", payloadType(tx, location->tx)},
              {"model", model ? json(*model) : json(nullptr)},
              {"inputs", inputs},
              {"outputs", outputs}};
}

std::optional<json> blockJson(const ExplorerContext& ctx, const sdk::Hash32& hash) {
  const Block* block = ctx.chain.findBlock(hash);
  if (!block) return std::nullopt;
  json parents = json::array();
  // The selected parent comes first in the list, then the merged parents; genesis lists none.
  if (!block->isGenesis()) parents.push_back(sdk::toHex(block->selectedParent));
  for (const auto& parent : block->mergedParents) parents.push_back(sdk::toHex(parent));
  json txIds = json::array();
  for (const auto& id : block->txIds) txIds.push_back(sdk::toHex(id));
  return json{{"hash", sdk::toHex(block->hash)},
              {"timestamp_ms", block->timestampMs},
              {"daa_score", block->daaScore},
              {"blue_score", block->blueScore},
              {"parents", parents},
              {"transactions", txIds}};
}

std::optional<json> inferenceJson(const ExplorerContext& ctx, const sdk::Hash32& requestId) {
  const InferenceRecord* record = ctx.chain.findInference(requestId);
  if (!record) return std::nullopt;
  const sdk::Transaction& request = ctx.chain.transactionAt(record->request);
  std::string type = payloadType(request, record->request.tx);
  bool sealed = type == "inference_request_sealed";
  json responses = json::array();
  json sealedResponses = json::array();
  for (const auto& location : record->responses) {
    const sdk::Transaction& response = ctx.chain.transactionAt(location);
    // The payee is the owner of the response's first output; a response with no outputs has an
    // empty payee and so no known responder.
    std::string payee = response.outputs.empty()
                            ? std::string()
                            : ownerOfScript(response.outputs[0].scriptPublicKey, ctx.chain.params().addressPrefix);
    const MinerIdentity* miner = ctx.miners.minerByPayout(payee);
    std::string txId = sdk::toHex(ctx.chain.blocks()[location.block].txIds[location.tx]);
    json responder = miner ? json(miner->escrowKeyHex()) : json(nullptr);
    json entry{{"tx_id", txId}, {"responder_pubkey", responder}};
    // Payloads shorter than 74 bytes carry no content id, so the entry keeps only the transaction
    // id and responder.
    if (response.payload.size() >= 74) {
      Multihash multihash;
      std::copy_n(response.payload.begin() + 40, multihash.size(), multihash.begin());
      std::string cid = cidV0Text(multihash);
      entry["cid"] = cid;
      entry["url"] = ctx.gatewayOrigin + "/ipfs/" + cid;
      // A sealed answer's body is what the gateway holds under its CID.
      auto body = ctx.ipfs.get(cid);
      if (sealed && miner && body) {
        // A sealed body is listed only when the request was sealed, the responder is a known miner
        // and the gateway holds content under the CID.
        sealedResponses.push_back(
            {{"tx_id", txId}, {"responder_pubkey", responder}, {"body", sdk::toHex({reinterpret_cast<const uint8_t*>(body->data()), body->size()})}});
      }
    }
    responses.push_back(std::move(entry));
  }
  auto model = requestModel(request);
  // The status is answered as soon as any response names the request, sealed or not.
  return json{{"request_id", sdk::toHex(requestId)},
              {"block_hash", sdk::toHex(ctx.chain.blocks()[record->request.block].hash)},
              {"model", model ? json(*model) : json(nullptr)},
              {"payload_type", type},
              {"status", responses.empty() ? "pending" : "answered"},
              {"responses", responses},
              {"sealed_responses", sealedResponses}};
}

}  // namespace tavro::devnet
