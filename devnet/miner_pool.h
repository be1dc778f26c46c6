// The simulated AI miners: each has an escrow key pair, a payout address, a
// chat tier and the models it serves. They take turns paying and tagging
// blocks, and answer the inference requests found on chain after a short
// random delay: public requests in the clear, sealed requests (private
// inference envelopes) only when they are among the recipients.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devnet/block.h"
#include "devnet/coinbase.h"
#include "inference/models.h"
#include "sdk/keys.h"
#include "sdk/transaction.h"

namespace tavro::devnet {

struct MinerIdentity {
  uint32_t index = 0;
  uint32_t tier = 0;           // the chat tier it is listed under
  sdk::PrivateKey escrowKey;   // its x-only public key is the "/escrow:" tag
  sdk::PrivateKey payoutKey;   // receives coinbases and inference rewards
  std::string payoutAddress;
  std::vector<const inference::InferenceModel*> models;

  std::string escrowKeyHex() const;
  CoinbaseTags tags() const;
  bool serves(std::string_view modelIdHex) const;  // id in any case
};

// A request as a miner reads it from the request transaction.
struct InferenceRequest {
  sdk::Hash32 id{};
  std::string modelIdHex;
  uint32_t maxTokens = 0;
  sdk::Tavi reward = 0;    // the vault output's value
  bool sealed = false;     // payload carries a private-inference envelope
  sdk::Bytes payload;      // the whole payload
};

// Reads a transaction on the AI-request subnetwork: a payload of at least the
// 52-byte header and a vault output at index 1. Nothing for anything else.
std::optional<InferenceRequest> readInferenceRequest(const sdk::Transaction& tx, const sdk::Hash32& id);

// The escrow keys (64 lower-case hex) a sealed request payload names as its
// recipients; empty when the envelope is cut short.
std::vector<std::string> sealedRecipients(std::span<const uint8_t> payload);

class MinerPool {
 public:
  // `count` miners whose keys and timings follow from `seed`; payout
  // addresses on `networkId`.
  MinerPool(uint32_t count, uint64_t seed, std::string_view networkId);

  const std::vector<MinerIdentity>& miners() const { return miners_; }

  // The miner that pays and tags the block at `blueScore`, or nothing when
  // no miners run.
  const MinerIdentity* minerForBlock(uint64_t blueScore) const;

  // The miners serving a model (id in any case).
  std::vector<const MinerIdentity*> minersServing(std::string_view modelIdHex) const;

  // The miner whose payout address this is, or nullptr.
  const MinerIdentity* minerByPayout(std::string_view address) const;

  struct Job {
    InferenceRequest request;
    uint32_t miner = 0;
    std::chrono::milliseconds delay{0};
  };
  // The requests of `block` that a miner will answer, each with the miner
  // chosen (one serving the model, and for a sealed request one of its
  // recipients) and the delay before it answers.
  std::vector<Job> jobsFor(const Block& block) const;

  struct Answer {
    sdk::Transaction response;  // spends the request's vault, pays the miner
    std::string content;        // what the gateway publishes: the answer text,
                                // or the sealed response body of a sealed request
    std::string cid;
  };
  // The answer of a job, its response transaction included; the escrow
  // window of the response ends kEscrowWindow blue score after `blueScore`.
  // Throws tavro::Error when the miner cannot open a sealed request.
  // `scripted`, when given, is the answer's text instead of the generated one.
  Answer answer(const Job& job, uint64_t blueScore, const std::optional<std::string>& scripted = std::nullopt) const;

  static constexpr uint64_t kEscrowWindow = 1000;

 private:
  std::vector<MinerIdentity> miners_;
  uint64_t seed_;
};

// The response payload: request id [32] · escrow window end u64 ·
// multihash [34] · answer length in tokens u32 (78 bytes).
sdk::Bytes encodeResponsePayload(const sdk::Hash32& requestId, uint64_t escrowWindowEnd,
                                 std::span<const uint8_t, 34> multihash, uint32_t tokens);

}  // namespace tavro::devnet
