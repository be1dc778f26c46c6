// Key derivation speed: the keys and addresses a signing operation derives
// (receive and change indexes 0..999 from the recovery phrase), against the
// floor of 2,000 bare public-key computations measured in the same run.
#include <benchmark/benchmark.h>
#include <secp256k1.h>

#include <time.h>

#include <string>
#include <vector>

#include "sdk/bip32.h"
#include "sdk/hash.h"
#include "sdk/key_generators.h"
#include "sdk/keys.h"
#include "sdk/mnemonic.h"
#include "sdk/schnorr.h"
#include "sdk/secp_context.h"

namespace {

using namespace tavro::sdk;

// Used for both the receive range and the change range; the baseline takes twice this many secrets
// so both benchmarks compute 2,000 public keys.
constexpr uint32_t kIndexes = 1000;
const std::string kPhrase =
    "void come effort suffer camp survey warrior heavy shoot primary clutch crush "
    "open amazing screen patrol group space point ten exist slush involve unfold";

// 2,000 distinct valid secrets.
std::vector<Hash32> baselineSecrets() {
  // A hash chain: each secret is the SHA-256 of the one before, starting from a zero-initialised
  // Hash32, so every run uses the same 2 * kIndexes = 2,000 secrets.
  std::vector<Hash32> secrets;
  Hash32 next{};
  for (uint32_t i = 0; i < 2 * kIndexes; ++i) {
    next = sha256(next);
    secrets.push_back(next);
  }
  return secrets;
}

void pubkeyCreateAll(const std::vector<Hash32>& secrets) {
  // One output struct is reused for every call. The call results are kept from the optimizer, and
  // ClobberMemory after the loop makes the writes count as observable.
  secp256k1_pubkey pub;
  for (const Hash32& secret : secrets) {
    benchmark::DoNotOptimize(secp256k1_ec_pubkey_create(secpContext(), &pub, secret.data()));
  }
  benchmark::ClobberMemory();
}

// What a signing operation does: phrase -> seed -> master -> account, then
// 1,000 receive and 1,000 change keys with their addresses.
std::vector<std::pair<std::string, PrivateKey>> deriveKeyMap() {
  // Every call starts again from the phrase, so the time includes the seed and master-key steps as
  // well as the 2,000 child keys.
  const Mnemonic mnemonic(kPhrase);
  const PrivateKeyGenerator generator(XPrv(mnemonic.toSeed()).toString());
  std::vector<std::pair<std::string, PrivateKey>> keys;
  keys.reserve(2 * kIndexes);
  std::vector<PrivateKey> receive = generator.receiveKeys(0, kIndexes);
  std::vector<PrivateKey> change = generator.changeKeys(0, kIndexes);
  // Entries interleave, with receive index i at position 2i and change index i at 2i+1. Each
  // address string is built before its key is moved, because std::move only casts and the move
  // happens inside emplace_back.
  for (uint32_t i = 0; i < kIndexes; ++i) {
    keys.emplace_back(receive[i].toAddress("mainnet").toString(), std::move(receive[i]));
    keys.emplace_back(change[i].toAddress("mainnet").toString(), std::move(change[i]));
  }
  return keys;
}

// The secrets are prepared once outside the loop, so only the 2,000 public-key creations are
// timed.
void BM_PubkeyCreate2000(benchmark::State& state) {
  const auto secrets = baselineSecrets();
  for (auto _ : state) pubkeyCreateAll(secrets);
}
BENCHMARK(BM_PubkeyCreate2000)->Unit(benchmark::kMillisecond);

void BM_DeriveKeyMap2000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(deriveKeyMap());
}
BENCHMARK(BM_DeriveKeyMap2000)->Unit(benchmark::kMillisecond);

// Returns seconds of CPU time used by the calling thread alone; sleeps and work on other threads
// do not count.
double threadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Both measured alternately in one loop, in this thread's CPU time, so other
// processes on the shared machine skew neither; "ratio" is derivation time
// over the floor (target <= 1.25).
void BM_DeriveVersusFloor(benchmark::State& state) {
  const auto secrets = baselineSecrets();
  double floorSeconds = 0, deriveSeconds = 0;
  for (auto _ : state) {
    // Each iteration runs the floor and then the derivation, and the two differences are summed
    // separately.
    const double t0 = threadCpuSeconds();
    pubkeyCreateAll(secrets);
    const double t1 = threadCpuSeconds();
    benchmark::DoNotOptimize(deriveKeyMap());
    const double t2 = threadCpuSeconds();
    floorSeconds += t1 - t0;
    deriveSeconds += t2 - t1;
  }
  // Both averages divide by the iteration count, which cancels out in the ratio. For example, 120
  // ms of derivation against 100 ms of floor gives a ratio of 1.2.
  const double n = static_cast<double>(state.iterations());
  state.counters["floor_ms"] = 1000 * floorSeconds / n;
  state.counters["derive_ms"] = 1000 * deriveSeconds / n;
  state.counters["ratio"] = deriveSeconds / floorSeconds;
}
// The two-second minimum lets the summed CPU times average over many iterations.
BENCHMARK(BM_DeriveVersusFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReceiveAddresses1000(benchmark::State& state) {
  // The generator is built from the master XPrv once, so only the 1,000 receive-address strings
  // are timed.
  const PublicKeyGenerator generator =
      PublicKeyGenerator::fromMasterXPrv(XPrv(Mnemonic(kPhrase).toSeed()).toString());
  for (auto _ : state) benchmark::DoNotOptimize(generator.receiveAddressAsStrings("mainnet", 0, kIndexes));
}
BENCHMARK(BM_ReceiveAddresses1000)->Unit(benchmark::kMillisecond);

void BM_SchnorrSign(benchmark::State& state) {
  const PrivateKey key(std::string(63, '0') + "3");
  Hash32 message{};
  // The message is zero-initialised and never changes, so every iteration signs the same input
  // with the same key.
  for (auto _ : state) benchmark::DoNotOptimize(schnorrSign(key, message));
}
BENCHMARK(BM_SchnorrSign)->Unit(benchmark::kMicrosecond);

void BM_SchnorrVerify(benchmark::State& state) {
  const PrivateKey key(std::string(63, '0') + "3");
  Hash32 message{};
  const SchnorrSignature signature = schnorrSign(key, message);
  // xOnlyPublicKey() is called inside the loop, so its cost is part of each measured verification.
  for (auto _ : state) benchmark::DoNotOptimize(schnorrVerify(key.xOnlyPublicKey(), message, signature));
}
BENCHMARK(BM_SchnorrVerify)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
