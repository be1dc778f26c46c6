// Sealing the largest prompt that fits beside 128 recipients (55,177 bytes; a
// 60 KB prompt only fits with fewer) to 128 escrow keys, whose key agreements
// dominate; opening a sealed response; and choosing recipients among 10,000
// window keys.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "inference/recipients.h"
#include "inference/sealed_budget.h"
#include "inference/sealed_envelope.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/keys.h"

namespace {

using namespace tavro::inference;
namespace sdk = tavro::sdk;

// Derives reproducible 32-byte key material from an index and a salt. It hashes the salt byte
// followed by the index's four bytes, lowest first; for example, i = 258 with salt 1 hashes the
// bytes 1, 2, 1, 0, 0. Using a different salt per set keeps the escrow, cohort and window inputs
// apart.
sdk::Hash32 keyMaterial(uint32_t i, uint8_t salt) {
  const uint8_t input[5] = {salt, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i >> 16),
                            static_cast<uint8_t>(i >> 24)};
  return sdk::sha256(input);
}

// Turns the first `count` salt-1 materials into private keys and returns their x-only public keys
// as hex, so equal counts always give the same recipients.
std::vector<std::string> escrowKeysHex(size_t count) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(sdk::toHex(sdk::PrivateKey(keyMaterial(i, 1)).xOnlyPublicKey()));
  return out;
}

const std::string kModelHex = "3dc09358ad75c6ef0c9c86ee4f47c4d6acda961fecbd0e4f9cf55e8f0fdffddb";
const std::string kRequestId = std::string(64, 'e');

// The prompt length comes from maxSealedPromptBytes(128), so it follows whatever that function
// allows for 128 recipients. All setup, including the 128 key derivations, runs before the timed
// loop.
void BM_SealLargestPromptTo128Recipients(benchmark::State& state) {
  const RequestSeed seed = requestSeedFromOutpoint(kRequestId, 0);
  const RootKey root = deriveRequestRootKey(std::string(63, '0') + "9", seed);
  const SealParams params{.modelIdHex = kModelHex,
                          .maxTokens = 2048,
                          .inferenceRewardTavi = 250'000'000,
                          .priorityFeeTavi = 30'000'000,
                          .prompt = std::string(maxSealedPromptBytes(128), 'p'),
                          .recipientsHex = escrowKeysHex(128),
                          .rootKey = root.span()};
  for (auto _ : state) benchmark::DoNotOptimize(sealInferenceRequest(params));
  // The label records the size actually sealed, since that size is computed rather than written
  // here.
  state.SetLabel("prompt " + std::to_string(params.prompt.size()) + " B");
}
BENCHMARK(BM_SealLargestPromptTo128Recipients)->Unit(benchmark::kMillisecond);

// One 8,000-byte response is sealed to a single responder before the loop, so only the derivation
// and the open are timed.
void BM_OpenSealedResponse(benchmark::State& state) {
  const RootKey root = deriveRequestRootKey(std::string(63, '0') + "9", requestSeedFromOutpoint(kRequestId, 0));
  const std::string responder = escrowKeysHex(1)[0];
  const sdk::Bytes body = sealInferenceResponse(root.span(), kRequestId, responder, std::string(8'000, 'a'));
  for (auto _ : state) {
    // The chat re-derives the root key from the chat key and seed each time.
    const RootKey derived = deriveRequestRootKey(std::string(63, '0') + "9", requestSeedFromOutpoint(kRequestId, 0));
    benchmark::DoNotOptimize(openSealedResponse(derived.span(), kRequestId, responder, body));
  }
}
BENCHMARK(BM_OpenSealedResponse)->Unit(benchmark::kMicrosecond);

// The 20 cohort entries and 10,000 window entries are hex of raw hash output, not public keys. The
// request seed uses index 5 of the same request id.
void BM_SelectRecipientsFrom10000WindowKeys(benchmark::State& state) {
  std::vector<std::string> cohort, window;
  for (uint32_t i = 0; i < 20; ++i) cohort.push_back(sdk::toHex(keyMaterial(i, 2)));
  for (uint32_t i = 0; i < 10'000; ++i) window.push_back(sdk::toHex(keyMaterial(i, 3)));
  const RequestSeed seed = requestSeedFromOutpoint(kRequestId, 5);
  for (auto _ : state) benchmark::DoNotOptimize(selectRecipients(seed, cohort, window));
}
BENCHMARK(BM_SelectRecipientsFrom10000WindowKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
