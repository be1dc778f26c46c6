/*
 * Derives deterministic miner identities from the devnet seed, parses AI-request transactions,
 * chooses which miner answers each request and after what delay, and builds that answer. Every
 * random choice comes from a generator seeded with the pool seed mixed with the blue score or the
 * request id, so the same seed and chain give the same choices. `jobsFor` produces Jobs carrying
 * the parsed request, the chosen miner index and the delay. `answer` later uses the index into
 * `miners_` to build the content, its CID and a response transaction that spends the request's
 * vault output.
 */
#include "devnet/miner_pool.h"

#include <algorithm>
#include <random>

#include "devnet/answer_text.h"
#include "devnet/ipfs_store.h"
#include "devnet/miner_models.h"
#include "inference/sealed_envelope.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/script.h"
#include "sdk/tx_encoding.h"

namespace tavro::devnet {
namespace {

// Request header: the 32-byte model id, then max tokens as a little-endian u32 at offset 32. The
// prompt or sealed envelope starts after byte 52; the other header bytes are not read here.
constexpr size_t kRequestHeaderBytes = 52;
// Output 1 of a request must carry exactly these script bytes to count as its vault.
const sdk::Bytes kVaultScript{0x6a, 0x07, 'a', 'i', 'v', 'a', 'u', 'l', 't'};

uint64_t readLittle(std::span<const uint8_t> bytes) {
  uint64_t value = 0;
  // Little-endian: {0x01, 0x02} gives 0x0201 = 513. Callers pass at most 8 bytes.
  for (size_t i = 0; i < bytes.size(); ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

// A key that follows from the devnet seed, the miner and its purpose.
sdk::PrivateKey derivedKey(std::string_view purpose, uint64_t seed, uint32_t index) {
  // The key material is the purpose text, then the seed, then the index, all hashed with SHA-256.
  // Different purposes give the same miner unrelated escrow and payout keys.
  sdk::Bytes material(purpose.begin(), purpose.end());
  sdk::encoding::putU64(material, seed);
  sdk::encoding::putU32(material, index);
  sdk::Hash32 secret = sdk::sha256(material);
  return sdk::PrivateKey(std::span<const uint8_t, 32>(secret));
}

uint64_t mixSeed(uint64_t seed, const sdk::Hash32& id) {
  // The pool seed is XORed with the request id's first 8 bytes, read little-endian, so each
  // request gets its own stream.
  return seed ^ readLittle(std::span<const uint8_t>(id).first(8));
}

}  // namespace

std::string MinerIdentity::escrowKeyHex() const { return sdk::toHex(escrowKey.xOnlyPublicKey()); }

CoinbaseTags MinerIdentity::tags() const {
  CoinbaseTags tags;
  tags.escrowKeyHex = escrowKeyHex();
  for (const auto* model : models) tags.modelIdsHex.emplace_back(model->modelIdHex);
  return tags;
}

bool MinerIdentity::serves(std::string_view modelIdHex) const {
  const inference::InferenceModel* model = findModelById(modelIdHex);
  // Compares by pointer, so a match needs the miner's model entries to be the same table entries
  // that `findModelById` returns.
  return model && std::find(models.begin(), models.end(), model) != models.end();
}

std::optional<InferenceRequest> readInferenceRequest(const sdk::Transaction& tx, const sdk::Hash32& id) {
  // The checks short-circuit, so `outputs[1]` is read only once at least two outputs exist.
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
  // Sealed means only that the bytes after the header begin with the envelope magic; the envelope
  // is not opened here.
  request.sealed = rest.size() >= inference::kEnvelopeMagic.size() &&
                   std::equal(inference::kEnvelopeMagic.begin(), inference::kEnvelopeMagic.end(), rest.begin());
  request.payload = tx.payload;
  return request;
}

std::vector<std::string> sealedRecipients(std::span<const uint8_t> payload) {
  std::vector<std::string> keys;
  if (payload.size() < kRequestHeaderBytes + inference::kEnvelopeHeadLength) return keys;
  std::span<const uint8_t> envelope = payload.subspan(kRequestHeaderBytes);
  // The recipient count is the last byte of the envelope head; the length check above makes this
  // read in range.
  size_t count = envelope[inference::kEnvelopeHeadLength - 1];
  std::span<const uint8_t> entries = envelope.subspan(inference::kEnvelopeHeadLength);
  // For example, a count of 3 needs 3 whole recipient entries; fewer bytes yield no keys at all
  // rather than a partial list. Each entry starts with a 32-byte key.
  if (entries.size() < count * inference::kRecipientEntryLength) return keys;
  for (size_t i = 0; i < count; ++i) {
    keys.push_back(sdk::toHex(entries.subspan(i * inference::kRecipientEntryLength, 32)));
  }
  return keys;
}

sdk::Bytes encodeResponsePayload(const sdk::Hash32& requestId, uint64_t escrowWindowEnd,
                                 std::span<const uint8_t, 34> multihash, uint32_t tokens) {
  sdk::Bytes payload;
  // 32 + 8 + 34 + 4 = 78 bytes.
  payload.reserve(78);
  sdk::encoding::putRaw(payload, requestId);
  sdk::encoding::putU64(payload, escrowWindowEnd);
  sdk::encoding::putRaw(payload, multihash);
  sdk::encoding::putU32(payload, tokens);
  return payload;
}

MinerPool::MinerPool(uint32_t count, uint64_t seed, std::string_view networkId) : seed_(seed) {
  for (uint32_t i = 0; i < count; ++i) {
    MinerIdentity miner{i, tierOfMiner(i), derivedKey("tavro-devnet escrow", seed, i),
                        derivedKey("tavro-devnet payout", seed, i), "", modelsOfMiner(i)};
    // Filled in after construction because it derives from the payout key.
    miner.payoutAddress = miner.payoutKey.toAddress(networkId).toString();
    miners_.push_back(std::move(miner));
  }
}

const MinerIdentity* MinerPool::minerForBlock(uint64_t blueScore) const {
  if (miners_.empty()) return nullptr;
  // Depends only on the seed and the blue score, so a block at the same blue score, such as one
  // re-mined by a reorg, gets the same miner.
  std::mt19937_64 rng(seed_ ^ (blueScore * 0x9e3779b97f4a7c15ULL));
  return &miners_[rng() % miners_.size()];
}

std::vector<const MinerIdentity*> MinerPool::minersServing(std::string_view modelIdHex) const {
  std::vector<const MinerIdentity*> serving;
  for (const auto& miner : miners_) {
    if (miner.serves(modelIdHex)) serving.push_back(&miner);
  }
  return serving;
}

const MinerIdentity* MinerPool::minerByPayout(std::string_view address) const {
  for (const auto& miner : miners_) {
    if (miner.payoutAddress == address) return &miner;
  }
  return nullptr;
}

std::vector<MinerPool::Job> MinerPool::jobsFor(const Block& block) const {
  std::vector<Job> jobs;
  for (size_t t = 0; t < block.transactions.size(); ++t) {
    auto request = readInferenceRequest(block.transactions[t], block.txIds[t]);
    if (!request) continue;
    auto candidates = minersServing(request->modelIdHex);
    if (request->sealed) {
      std::vector<std::string> recipients = sealedRecipients(request->payload);
      // A sealed request can be answered only by a miner whose escrow key is among its recipients,
      // since only that miner can open it.
      std::erase_if(candidates, [&](const MinerIdentity* miner) {
        return std::find(recipients.begin(), recipients.end(), miner->escrowKeyHex()) == recipients.end();
      });
    }
    if (candidates.empty()) continue;
    std::mt19937_64 rng(mixSeed(seed_, request->id));
    // The miner is drawn before the delay. Reordering these draws changes which miner and delay
    // every request gets.
    uint32_t miner = candidates[rng() % candidates.size()]->index;
    // Gives a delay between 300 and 1499 ms.
    auto delay = std::chrono::milliseconds(300 + rng() % 1200);
    jobs.push_back({std::move(*request), miner, delay});
  }
  return jobs;
}

MinerPool::Answer MinerPool::answer(const Job& job, uint64_t blueScore,
                                    const std::optional<std::string>& scripted) const {
  const MinerIdentity& miner = miners_.at(job.miner);
  const inference::InferenceModel* model = findModelById(job.request.modelIdHex);
  std::string_view label = model ? model->label : std::string_view("unknown model");
  uint64_t variant = mixSeed(seed_, job.request.id);
  std::span<const uint8_t> payload = job.request.payload;

  Answer answer;
  std::string text;
  if (job.request.sealed) {
    inference::OpenedRequest opened = inference::openSealedRequest(payload, miner.escrowKey);
    std::string prompt(opened.prompt.begin(), opened.prompt.end());
    PromptReading reading = readPrompt(prompt);
    // `openSealedRequest` throwing here is the documented failure of `answer`. The published
    // content is the sealed response body, not the text.
    text = scripted ? *scripted : generateAnswer({reading.message, label, opened.maxTokens, variant, reading.language});
    sdk::Bytes body = inference::sealInferenceResponse(opened.rootKey.span(), sdk::toHex(job.request.id),
                                                       miner.escrowKeyHex(), text);
    answer.content.assign(body.begin(), body.end());
  } else {
    // Safe because `readInferenceRequest` guarantees at least 52 payload bytes.
    std::string_view prompt(reinterpret_cast<const char*>(payload.data()) + kRequestHeaderBytes,
                            payload.size() - kRequestHeaderBytes);
    text = scripted ? *scripted : generateAnswer({prompt, label, job.request.maxTokens, variant, ""});
    answer.content = text;
  }
  // The CID covers the published content, which for a sealed request is the sealed body. Content
  // over kMaxIpfsContentBytes throws here.
  Multihash multihash = ipfsMultihash(answer.content);
  answer.cid = cidV0Text(multihash);

  sdk::Transaction& tx = answer.response;
  tx.subnetworkId = sdk::kAiResponseSubnetworkId;
  // Spends output 1 of the request, its vault.
  tx.inputs.push_back({sdk::Outpoint{job.request.id, 1}, {}, 0, 0, std::nullopt});
  tx.outputs.push_back({job.request.reward, sdk::payToAddressScript(miner.payoutAddress)});
  // Tokens are counted over the plain text even when the content is sealed. A blue score of 500
  // gives a window end of 1500.
  tx.payload = encodeResponsePayload(job.request.id, blueScore + kEscrowWindow, multihash, countAnswerTokens(text));
  return answer;
}

}  // namespace tavro::devnet
