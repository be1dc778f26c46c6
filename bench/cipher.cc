// Stored-phrase cipher speed: the first decryption pays Argon2id (meant to
// take 0.2-1 s), a decryption with the key cached and the full "decrypt the
// phrase, derive 2,000 keys" step of a signing operation must stay under
// 100 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "sdk/bip32.h"
#include "sdk/cipher.h"
#include "sdk/key_generators.h"
#include "sdk/mnemonic.h"

namespace {

using namespace tavro::sdk;

const std::string kPhrase =
    "void come effort suffer camp survey warrior heavy shoot primary clutch crush "
    "open amazing screen patrol group space point ten exist slush involve unfold";
const std::string kPassword = "correct horse battery staple";

// Function-local static: the encryption runs on the first call only, and every benchmark makes
// that call before its timed loop.
const std::string& storedPhrase() {
  static const std::string text = encryptXChaCha20Poly1305(kPhrase, kPassword);
  return text;
}

void BM_FirstDecrypt(benchmark::State& state) {
  const std::string& text = storedPhrase();
  for (auto _ : state) {
    // Clearing the cache each iteration makes every decryption derive the key again. The five
    // fixed iterations bound the run, since each one pays the full cost.
    clearKeyCache();
    benchmark::DoNotOptimize(decryptXChaCha20Poly1305(text, kPassword));
  }
  state.counters["passes"] = kStoredPhraseKdfCost.passes;
  state.counters["memory_MiB"] = kStoredPhraseKdfCost.memoryKiB / 1024.0;
}
BENCHMARK(BM_FirstDecrypt)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CachedDecrypt(benchmark::State& state) {
  const std::string& text = storedPhrase();
  // An untimed decryption fills the key cache, so the loop measures decryption with the key
  // already derived.
  decryptXChaCha20Poly1305(text, kPassword);
  for (auto _ : state) benchmark::DoNotOptimize(decryptXChaCha20Poly1305(text, kPassword));
}
BENCHMARK(BM_CachedDecrypt)->Unit(benchmark::kMicrosecond);

void BM_CachedDecryptAndDerive2000(benchmark::State& state) {
  const std::string& text = storedPhrase();
  decryptXChaCha20Poly1305(text, kPassword);
  for (auto _ : state) {
    // Each iteration repeats the whole chain from stored text: decrypt, build the mnemonic, make
    // its seed, and build the extended key.
    const Mnemonic mnemonic(decryptXChaCha20Poly1305(text, kPassword));
    const PrivateKeyGenerator generator(XPrv(mnemonic.toSeed()).toString());
    // The two calls with (0, 1000) make up the 2,000 keys in the benchmark name.
    benchmark::DoNotOptimize(generator.receiveKeys(0, 1000));
    benchmark::DoNotOptimize(generator.changeKeys(0, 1000));
  }
}
BENCHMARK(BM_CachedDecryptAndDerive2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
