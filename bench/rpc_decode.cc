// Decoding a getUtxosByAddresses answer of 100,000 coins, as a wallet with a
// mining address receives it. Counters: entries per second and the peak of
// extra heap bytes one decode holds (counted by the allocator hooks below).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sdk/rpc/messages.h"

namespace {

std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

void noteAllocated(void* p) {
  if (!p) return;
  int64_t now = liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// Replacing operator new/delete with malloc/free is what counts the bytes;
// g++ would otherwise flag the free() of operator new's memory once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
__attribute__((noinline)) void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  noteAllocated(p);
  return p;
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
  if (!p) return;
  liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

using namespace tavro::sdk;

Bytes utxoAnswer(size_t count) {
  GetUtxosByAddressesResponse answer;
  answer.entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    UtxoEntry e;
    e.address = "tavrodev:qr" + std::string(59, static_cast<char>('a' + i % 26));
    e.outpoint.transactionId.fill(static_cast<uint8_t>(i));
    e.outpoint.index = static_cast<uint32_t>(i % 3);
    e.amount = 1'000'000 + i;
    e.scriptPublicKey = {0, Bytes(34, 0x20)};
    e.blockDaaScore = 10'000 + i;
    e.isCoinbase = i % 2 == 0;
    answer.entries.push_back(std::move(e));
  }
  return encodeBody(answer);
}

void BM_DecodeUtxosByAddresses(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const Bytes body = utxoAnswer(count);
  int64_t worstExtra = 0;
  for (auto _ : state) {
    int64_t before = liveBytes.load();
    peakBytes.store(before);
    auto decoded = decodeBody<GetUtxosByAddressesResponse>(body);
    benchmark::DoNotOptimize(decoded.entries.data());
    worstExtra = std::max(worstExtra, peakBytes.load() - before);
    if (decoded.entries.size() != count) state.SkipWithError("wrong entry count");
  }
  state.counters["entries_per_second"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["answer_bytes"] = static_cast<double>(body.size());
  state.counters["peak_extra_bytes"] = static_cast<double>(worstExtra);
  state.counters["peak_extra_MiB"] = static_cast<double>(worstExtra) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DecodeUtxosByAddresses)->Arg(100'000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
