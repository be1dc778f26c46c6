// Signing an 80-input transaction whose coins belong to two addresses, with
// the 2,000 keys a signing operation derives on offer and every signature
// verified, against the floor of 80 bare BIP-340 signatures and 80
// verifications measured in the same run.
#include <benchmark/benchmark.h>
#include <secp256k1_extrakeys.h>
#include <secp256k1_schnorrsig.h>

#include <chrono>
#include <string>
#include <vector>

#include "sdk/bip32.h"
#include "sdk/create_transaction.h"
#include "sdk/key_generators.h"
#include "sdk/mnemonic.h"
#include "sdk/random.h"
#include "sdk/script.h"
#include "sdk/secp_context.h"
#include "sdk/sighash.h"
#include "sdk/signing.h"

namespace {

using namespace tavro::sdk;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kIndexes = 1000;
constexpr size_t kInputs = 80;
const std::string kPhrase =
    "void come effort suffer camp survey warrior heavy shoot primary clutch crush "
    "open amazing screen patrol group space point ten exist slush involve unfold";

// Built once and shared by both benchmarks. The keys offer 2,000 candidates, while tx spends coins
// owned by only two of them.
struct Setup {
  std::vector<PrivateKey> keys;  // receive 0..999, then change 0..999
  Transaction tx;                // unsigned; inputs alternate receive 3 / change 41
};

// A function-local static, so the derivation and the random coin ids are produced on first use
// only, and every benchmark in a run works on the same transaction.
const Setup& setup() {
  static const Setup s = [] {
    Setup out;
    const PrivateKeyGenerator generator(XPrv(Mnemonic(kPhrase).toSeed()).toString());
    out.keys = generator.receiveKeys(0, kIndexes);
    std::vector<PrivateKey> change = generator.changeKeys(0, kIndexes);
    out.keys.insert(out.keys.end(), change.begin(), change.end());

    // Index 3 is receive key 3, and kIndexes + 41 = 1,041 is change key 41, because the change
    // keys follow the receive keys. The coins alternate between these two owners by i % 2.
    const PrivateKey* owners[2] = {&out.keys[3], &out.keys[kIndexes + 41]};
    std::vector<UtxoEntry> coins;
    for (size_t i = 0; i < kInputs; ++i) {
      UtxoEntry coin;
      // Each coin gets a random id, index i and 100,000,000, so the 80 inputs hold 8,000,000,000
      // in all.
      coin.outpoint.transactionId = randomArray<32>();
      coin.outpoint.index = static_cast<uint32_t>(i);
      coin.amount = 100'000'000;
      coin.scriptPublicKey = payToPublicKeyScript(owners[i % 2]->xOnlyPublicKey());
      coins.push_back(coin);
    }
    // The outputs pay 5,000,000,000 and 2,900,000,000 to receive keys 0 and 1, which is
    // 7,900,000,000 of the coins' 8,000,000,000.
    const std::vector<PaymentOutput> outputs = {{out.keys[0].toAddress("mainnet").toString(), 5'000'000'000},
                                                {out.keys[1].toAddress("mainnet").toString(), 2'900'000'000}};
    out.tx = createTransaction(coins, outputs, 0);
    return out;
  }();
  return s;
}

// 80 signatures and 80 verifications straight on libsecp256k1, keypairs and
// public keys prepared beforehand.
void bareSignAndVerify(const std::vector<secp256k1_keypair>& keypairs,
                       const std::vector<secp256k1_xonly_pubkey>& publicKeys, const std::vector<Hash32>& messages) {
  // Message i is signed with keypair i % 2, matching the coin owners' alternation. Each signature
  // is verified at once, and a failed sign or verify aborts the run instead of timing a wrong
  // result.
  const secp256k1_context* ctx = secpContext();
  for (size_t i = 0; i < messages.size(); ++i) {
    uint8_t signature[64];
    // Fresh auxiliary randomness is drawn for every signature, so drawing it is part of the
    // floor's time.
    const auto aux = randomArray<32>();
    if (!secp256k1_schnorrsig_sign32(ctx, signature, messages[i].data(), &keypairs[i % 2], aux.data()) ||
        !secp256k1_schnorrsig_verify(ctx, signature, messages[i].data(), 32, &publicKeys[i % 2])) {
      std::abort();
    }
    benchmark::DoNotOptimize(signature);
  }
}

void BM_SignEightyInputsOfTwoThousandKeys(benchmark::State& state) {
  const Setup& s = setup();
  const secp256k1_context* ctx = secpContext();
  // The owners' keypairs, their x-only keys and all 80 signature hashes are prepared before
  // timing, so the floor times only signing and verifying.
  std::vector<secp256k1_keypair> keypairs = {s.keys[3].keypair(), s.keys[kIndexes + 41].keypair()};
  std::vector<secp256k1_xonly_pubkey> publicKeys(2);
  for (size_t k = 0; k < 2; ++k) {
    if (!secp256k1_keypair_xonly_pub(ctx, &publicKeys[k], nullptr, &keypairs[k])) std::abort();
  }
  std::vector<Hash32> messages;
  const SignatureHasher hasher(s.tx);
  for (size_t i = 0; i < kInputs; ++i) messages.push_back(hasher.hash(i));

  double sdkSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    // Both paths are timed with the steady clock, which measures elapsed wall time rather than
    // thread CPU time. The SDK path gets all 2,000 keys and has to match each input to its owner.
    const auto t0 = Clock::now();
    const Transaction signedTx = signTransaction(s.tx, s.keys, true);
    const auto t1 = Clock::now();
    bareSignAndVerify(keypairs, publicKeys, messages);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(signedTx.inputs.back().signatureScript.data());
    sdkSeconds += std::chrono::duration<double>(t1 - t0).count();
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  // After the loop, one more signed transaction is checked, outside the timing. A signer that
  // produces invalid signatures therefore aborts instead of reporting a time.
  if (!verifyTransactionSignatures(signTransaction(s.tx, s.keys, true))) std::abort();
  const double n = static_cast<double>(state.iterations());
  state.counters["sdk_ms"] = 1e3 * sdkSeconds / n;
  state.counters["bare_ms"] = 1e3 * bareSeconds / n;
  // Per-iteration averages in milliseconds. For example, 12 ms for the SDK against 10 ms for the
  // bare path gives a ratio of 1.2.
  state.counters["ratio"] = sdkSeconds / bareSeconds;
}
BENCHMARK(BM_SignEightyInputsOfTwoThousandKeys)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The node's side: checking the signatures of a signed 80-input transaction.
void BM_VerifyEightyInputs(benchmark::State& state) {
  // Signed once before the loop, with false as the last argument unlike the signing benchmark;
  // only verifyTransactionSignatures is timed.
  const Transaction signedTx = signTransaction(setup().tx, setup().keys, false);
  for (auto _ : state) benchmark::DoNotOptimize(verifyTransactionSignatures(signedTx));
}
BENCHMARK(BM_VerifyEightyInputs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
