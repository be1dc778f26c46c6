// The simulated AI miners: each has an escrow key pair, a payout address and
// the models it serves. They take turns paying and tagging blocks, and answer
// public inference requests found on chain after a short random delay.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devnet/block.h"
#include "devnet/coinbase.h"
#include "devnet/served_models.h"
#include "sdk/keys.h"
#include "sdk/transaction.h"

namespace tavro::devnet {

struct MinerIdentity {
  uint32_t index = 0;
  sdk::PrivateKey escrowKey;   // its x-only public key is the "/escrow:" tag
  sdk::PrivateKey payoutKey;   // receives coinbases and inference rewards
  std::string payoutAddress;
  std::vector<ServedModel> models;

  std::string escrowKeyHex() const;
  CoinbaseTags tags() const;
};

// A request as a miner reads it from the request transaction.
struct InferenceRequest {
  sdk::Hash32 id{};
  std::string modelIdHex;
  uint32_t maxTokens = 0;
  sdk::Tavi reward = 0;    // the vault output's value
  bool sealed = false;     // payload carries a private-inference envelope
  std::string prompt;      // public requests only
};

// Reads a transaction on the AI-request subnetwork: a payload of at least the
// 52-byte header and a vault output at index 1. Nothing for anything else.
std::optional<InferenceRequest> readInferenceRequest(const sdk::Transaction& tx, const sdk::Hash32& id);

// Opening sealed requests and sealing answers to them plug in here; without
// one, miners leave sealed requests unanswered.
class SealedEnvelopes {
 public:
  virtual ~SealedEnvelopes() = default;
  // The prompt of a sealed request addressed to `miner`, or nothing when it
  // is not among the recipients.
  virtual std::optional<std::string> openRequest(const MinerIdentity& miner,
                                                 const sdk::Transaction& request) = 0;
  // The sealed response body carrying `answer`.
  virtual sdk::Bytes sealResponse(const MinerIdentity& miner, const sdk::Transaction& request,
                                  const std::string& answer) = 0;
};

class MinerPool {
 public:
  // `count` miners whose keys and timings follow from `seed`; addresses on
  // the network with `addressPrefix`'s network id.
  MinerPool(uint32_t count, uint64_t seed, std::string_view networkId);

  const std::vector<MinerIdentity>& miners() const { return miners_; }

  // The miner that pays and tags the block at `blueScore`, or nothing when
  // no miners run.
  const MinerIdentity* minerForBlock(uint64_t blueScore) const;

  // The miners serving a model (id in any case).
  std::vector<const MinerIdentity*> minersServing(std::string_view modelIdHex) const;

  struct Job {
    InferenceRequest request;
    uint32_t miner = 0;
    std::chrono::milliseconds delay{0};
  };
  // The requests of `block` that a miner will answer, each with the miner
  // chosen and the delay before it answers.
  std::vector<Job> jobsFor(const Block& block) const;

  struct Answer {
    sdk::Transaction response;  // spends the request's vault, pays the miner
    std::string content;        // the answer text, to publish on IPFS
    std::string cid;
  };
  // The public answer of a job, its response transaction included; the
  // escrow window of the response ends `escrowWindow` blue score after
  // `blueScore`.
  Answer answer(const Job& job, uint64_t blueScore) const;

  void setSealedEnvelopes(std::shared_ptr<SealedEnvelopes> envelopes) { sealed_ = std::move(envelopes); }

  static constexpr uint64_t kEscrowWindow = 1000;

 private:
  std::vector<MinerIdentity> miners_;
  uint64_t seed_;
  std::shared_ptr<SealedEnvelopes> sealed_;
};

// The response payload: request id [32] · escrow window end u64 ·
// multihash [34] · answer length in tokens u32 (78 bytes).
sdk::Bytes encodeResponsePayload(const sdk::Hash32& requestId, uint64_t escrowWindowEnd,
                                 std::span<const uint8_t, 34> multihash, uint32_t tokens);

}  // namespace tavro::devnet
