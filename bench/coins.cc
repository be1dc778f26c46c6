// Reading 100,000 coins as fetchEntries does: decoding the node's answer,
// then the maturity filter and the largest-first stable sort. The loopback
// variant adds the WebSocket round trip from a node on this machine.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "engine/coins/maturity.h"
#include "sdk/rpc/rpc_client.h"
#include "sdk/rpc/rpc_server.h"

namespace {

namespace asio = boost::asio;
using namespace tavro;

// The node's DAA score is used both to lay out coin scores and as the current score passed to
// spendableCoins.
constexpr sdk::DaaScore kNodeDaa = 200'000;

// A deterministic coin set of `count` entries for the node's answer.
sdk::GetUtxosByAddressesResponse miningAddressCoins(size_t count) {
  sdk::GetUtxosByAddressesResponse answer;
  answer.entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    sdk::UtxoEntry e;
    e.address = "tavrodev:qr" + std::string(59, static_cast<char>('a' + i % 26));
    // Byte 0 and the rest hold i's low byte, and byte 1 holds bits 8-15. Ids repeat only every
    // 65,536 coins, and then the index differs because 65,536 % 3 is 1. For 100,000 coins every
    // outpoint is distinct.
    e.outpoint.transactionId.fill(static_cast<uint8_t>(i));
    e.outpoint.transactionId[1] = static_cast<uint8_t>(i >> 8);
    e.outpoint.index = static_cast<uint32_t>(i % 3);
    // The extra is 0..999, so 100,000 coins share about 1,000 amounts, around 100 coins each.
    e.amount = 50'000'000 + (i * 7919) % 1000;  // many equal amounts: the stable sort works
    e.scriptPublicKey = {0, sdk::Bytes(34, 0x20)};
    // For count 100,000 the scores run 0, 2, ..., 199,998, so the newest coin is 2 behind the
    // node.
    e.blockDaaScore = kNodeDaa - 2 * count + 2 * i;  // the newest ones are immature
    // Three of every four coins are coinbase; each fourth (i % 4 == 0) is not.
    e.isCoinbase = i % 4 != 0;
    answer.entries.push_back(std::move(e));
  }
  return answer;
}

void BM_FetchEntriesDecodeFilterSort(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  // range(1) chooses the last argument to spendableCoins; the two Args lines run both values.
  const bool strict = state.range(1) != 0;
  // Encoded once outside the loop; each iteration decodes, filters and sorts the same bytes.
  const sdk::Bytes body = sdk::encodeBody(miningAddressCoins(count));
  size_t kept = 0;
  for (auto _ : state) {
    auto decoded = sdk::decodeBody<sdk::GetUtxosByAddressesResponse>(body);
    // The decoded entries are moved in, so no copy of 100,000 entries is timed.
    auto coins = engine::spendableCoins(std::move(decoded.entries), kNodeDaa, engine::MaturityRule{}, strict);
    kept = coins.size();
    benchmark::DoNotOptimize(coins.data());
  }
  state.counters["coins"] = static_cast<double>(count);
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_FetchEntriesDecodeFilterSort)
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_FetchEntriesOverLoopback(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  asio::io_context io;
  const sdk::GetUtxosByAddressesResponse coins = miningAddressCoins(count);
  auto reply = [&coins](sdk::GetUtxosByAddressesRequest) -> asio::awaitable<sdk::GetUtxosByAddressesResponse> {
    co_return coins;
  };
  // A coroutine, so that the request outlives the answer that reads it.
  sdk::rpc::RpcServer server(
      io.get_executor(), {},
      [&reply](auto, sdk::rpc::RpcRequest request) -> asio::awaitable<std::optional<sdk::Bytes>> {
        // answer decodes the request, awaits reply and encodes its result. The handler's own frame
        // keeps `request` alive across that await.
        co_return co_await sdk::rpc::answer<sdk::GetUtxosByAddressesRequest>(request, reply);
      });
  server.start();
  sdk::RpcClientOptions options;
  // The port is read after start(), from the running server.
  options.url = "ws://127.0.0.1:" + std::to_string(server.port());
  sdk::RpcClient client(io.get_executor(), options);

  // Runs one coroutine to completion on this thread. restart() clears the stopped state a previous
  // run can leave, and run_one is called until the future is ready.
  auto runOne = [&](asio::awaitable<size_t> work) {
    std::future<size_t> result = asio::co_spawn(io, std::move(work), asio::use_future);
    io.restart();
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) io.run_one();
    return result.get();
  };
  // Connecting happens once, before the timed loop.
  runOne([](sdk::RpcClient& c) -> asio::awaitable<size_t> {
    co_await c.connect();
    co_return 0;
  }(client));

  size_t kept = 0;
  for (auto _ : state) {
    kept = runOne([](sdk::RpcClient& c) -> asio::awaitable<size_t> {
      // The reply ignores addresses and always returns the whole coin set.
      std::vector<std::string> addresses(1, "tavrodev:qr");
      sdk::GetUtxosByAddressesResponse got = co_await c.getUtxosByAddresses(std::move(addresses));
      auto coins = engine::spendableCoins(std::move(got.entries), kNodeDaa, engine::MaturityRule{}, false);
      co_return coins.size();
    }(client));
  }
  state.counters["coins"] = static_cast<double>(count);
  state.counters["kept"] = static_cast<double>(kept);
  // The client disconnects before the server stops.
  client.disconnect();
  server.stop();
}
BENCHMARK(BM_FetchEntriesOverLoopback)->Arg(100'000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
