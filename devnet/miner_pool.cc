#include "devnet/miner_pool.h"

#include <algorithm>
#include <random>

#include "devnet/answer_text.h"
#include "devnet/ipfs_store.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/script.h"
#include "sdk/tx_encoding.h"

namespace tavro::devnet {
namespace {

constexpr size_t kRequestHeaderBytes = 52;
constexpr uint8_t kEnvelopeMagic[4] = {0x00, 'T', 'W', 'P'};
const sdk::Bytes kVaultScript{0x6a, 0x07, 'a', 'i', 'v', 'a', 'u', 'l', 't'};

uint64_t readLittle(std::span<const uint8_t> bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes.size(); ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

// A key that follows from the devnet seed, the miner and its purpose.
sdk::PrivateKey derivedKey(std::string_view purpose, uint64_t seed, uint32_t index) {
  sdk::Bytes material(purpose.begin(), purpose.end());
  sdk::encoding::putU64(material, seed);
  sdk::encoding::putU32(material, index);
  sdk::Hash32 secret = sdk::sha256(material);
  return sdk::PrivateKey(std::span<const uint8_t, 32>(secret));
}

uint64_t mixSeed(uint64_t seed, const sdk::Hash32& id) {
  return seed ^ readLittle(std::span<const uint8_t>(id).first(8));
}

}  // namespace

std::string MinerIdentity::escrowKeyHex() const { return sdk::toHex(escrowKey.xOnlyPublicKey()); }

CoinbaseTags MinerIdentity::tags() const {
  CoinbaseTags tags;
  tags.escrowKeyHex = escrowKeyHex();
  for (const auto& model : models) tags.modelIdsHex.emplace_back(model.modelIdHex);
  return tags;
}

std::optional<InferenceRequest> readInferenceRequest(const sdk::Transaction& tx, const sdk::Hash32& id) {
  if (tx.subnetworkId != sdk::kAiRequestSubnetworkId || tx.payload.size() < kRequestHeaderBytes ||
      tx.outputs.size() < 2 || tx.outputs[1].scriptPublicKey.script != kVaultScript) {
    return std::nullopt;
  }
  std::span<const uint8_t> payload = tx.payload;
  InferenceRequest request;
  request.id = id;
  request.modelIdHex = sdk::toHex(payload.first(32));
  request.maxTokens = static_cast<uint32_t>(readLittle(payload.subspan(32, 4)));
  request.reward = tx.outputs[1].value;
  std::span<const uint8_t> rest = payload.subspan(kRequestHeaderBytes);
  request.sealed = rest.size() >= 4 && std::equal(rest.begin(), rest.begin() + 4, kEnvelopeMagic);
  if (!request.sealed) request.prompt.assign(rest.begin(), rest.end());
  return request;
}

sdk::Bytes encodeResponsePayload(const sdk::Hash32& requestId, uint64_t escrowWindowEnd,
                                 std::span<const uint8_t, 34> multihash, uint32_t tokens) {
  sdk::Bytes payload;
  payload.reserve(78);
  sdk::encoding::putRaw(payload, requestId);
  sdk::encoding::putU64(payload, escrowWindowEnd);
  sdk::encoding::putRaw(payload, multihash);
  sdk::encoding::putU32(payload, tokens);
  return payload;
}

MinerPool::MinerPool(uint32_t count, uint64_t seed, std::string_view networkId) : seed_(seed) {
  for (uint32_t i = 0; i < count; ++i) {
    MinerIdentity miner{i, derivedKey("tavro-devnet escrow", seed, i),
                        derivedKey("tavro-devnet payout", seed, i), "", modelsOfMiner(i)};
    miner.payoutAddress = miner.payoutKey.toAddress(networkId).toString();
    miners_.push_back(std::move(miner));
  }
}

const MinerIdentity* MinerPool::minerForBlock(uint64_t blueScore) const {
  if (miners_.empty()) return nullptr;
  std::mt19937_64 rng(seed_ ^ (blueScore * 0x9e3779b97f4a7c15ULL));
  return &miners_[rng() % miners_.size()];
}

std::vector<const MinerIdentity*> MinerPool::minersServing(std::string_view modelIdHex) const {
  std::vector<const MinerIdentity*> serving;
  auto model = findServedModel(modelIdHex);
  if (!model) return serving;
  for (const auto& miner : miners_) {
    bool serves = std::any_of(miner.models.begin(), miner.models.end(),
                              [&](const ServedModel& m) { return m.modelIdHex == model->modelIdHex; });
    if (serves) serving.push_back(&miner);
  }
  return serving;
}

std::vector<MinerPool::Job> MinerPool::jobsFor(const Block& block) const {
  std::vector<Job> jobs;
  for (size_t t = 0; t < block.transactions.size(); ++t) {
    auto request = readInferenceRequest(block.transactions[t], block.txIds[t]);
    if (!request || (request->sealed && !sealed_)) continue;
    auto serving = minersServing(request->modelIdHex);
    if (serving.empty()) continue;
    std::mt19937_64 rng(mixSeed(seed_, request->id));
    uint32_t miner = serving[rng() % serving.size()]->index;
    auto delay = std::chrono::milliseconds(300 + rng() % 1200);
    jobs.push_back({std::move(*request), miner, delay});
  }
  return jobs;
}

MinerPool::Answer MinerPool::answer(const Job& job, uint64_t blueScore) const {
  const MinerIdentity& miner = miners_.at(job.miner);
  auto model = findServedModel(job.request.modelIdHex);
  AnswerRequest what{job.request.prompt, model ? model->label : std::string_view("unknown model"),
                     job.request.maxTokens, mixSeed(seed_, job.request.id)};
  Answer answer;
  answer.content = generateAnswer(what);
  Multihash multihash = ipfsMultihash(answer.content);
  answer.cid = cidV0Text(multihash);

  sdk::Transaction& tx = answer.response;
  tx.subnetworkId = sdk::kAiResponseSubnetworkId;
  tx.inputs.push_back({sdk::Outpoint{job.request.id, 1}, {}, 0, 0, std::nullopt});
  tx.outputs.push_back({job.request.reward, sdk::payToAddressScript(miner.payoutAddress)});
  tx.payload = encodeResponsePayload(job.request.id, blueScore + kEscrowWindow, multihash,
                                     countAnswerTokens(answer.content));
  return answer;
}

}  // namespace tavro::devnet
