// Whole-run figures of consolidation: 10,000 coinbase coins funded with one
// /devnet/fund on a devnet with a fast DAA pace, merged by the engine down
// to one coin. Reports the wall time, rounds, transactions, the engine
// process's CPU per transaction (everything it did during the run: reading
// coins, building, signing, submitting, polling), the CPU of building and
// signing one 80-input transaction alone, and the process's peak memory.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>

#include "devnet/devnet_process.h"
#include "engine/wallet_engine.h"
#include "sdk/rpc/rpc_client.h"
#include "sdk/script.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tavro;

// 10,000 coins of 500,000,000 tavi, 5,000,000,000,000 tavi in total.
constexpr uint32_t kCoins = 10'000;
constexpr sdk::Tavi kCoinTavi = 500'000'000;

// An io_context that ran out of work stays stopped until restarted; work
// finishing on another thread can leave it so between two steps.
void runOneStep(boost::asio::io_context& io) {
  if (io.stopped()) io.restart();
  // At most one handler or 50 ms per call, so the caller's condition is rechecked regularly even
  // when no handler is ready.
  io.run_one_for(std::chrono::milliseconds(50));
}

template <class T>
T run(boost::asio::io_context& io, boost::asio::awaitable<T> work) {
  auto future = boost::asio::co_spawn(io, std::move(work), boost::asio::use_future);
  while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) runOneStep(io);
  return future.get();
}

template <class Done>
void pumpUntil(boost::asio::io_context& io, Done done) {
  while (!done()) runOneStep(io);
}

// CPU seconds of all threads of this process, read from the process CPU-time clock.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_Consolidate10kCoinbaseCoins(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh devnet per iteration, run with the given block time and DAA pace.
    devnet::testing::DevnetProcess devnet({"--block-ms", "200", "--daa-per-block", "100"});
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tavro-bench-consolidate-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    {
      boost::asio::io_context io;
      engine::KeyValueStore store(dir / "store.db");
      engine::EngineDependencies deps;
      deps.walletFactory = [](boost::asio::any_io_executor executor, sdk::WalletOptions options) {
        // Minimal key-derivation cost, here and in KdfCost{1, 8}, so wallet creation and unlocking
        // add little to the run.
        options.kdfOpsLimit = 1;
        options.kdfMemLimit = 8 * 1024;
        return sdk::Wallet::create(std::move(executor), std::move(options));
      };
      // Engine log lines are discarded.
      deps.log = [](engine::LogLevel, const std::string&) {};
      engine::WalletEngine wallet(io.get_executor(), store,
                                  {dir, "http://127.0.0.1:" + std::to_string(devnet.httpPort()), sdk::KdfCost{1, 8}},
                                  std::move(deps));
      run(io, wallet.init());
      engine::NodeSettings node{"ws://127.0.0.1:" + std::to_string(devnet.rpcPort()), "devnet"};
      run(io, wallet.setNode(std::move(node)));
      run(io, wallet.finishCreate("bench password",
                                  "legal winner thank year wave sausage worth useful legal winner thank yellow",
                                  std::nullopt));
      // Funding waits until the wallet is synced and has a receive address and a node DAA score,
      // since the request needs the address.
      pumpUntil(io, [&] { return wallet.state().synced && wallet.state().receiveAddress && wallet.state().nodeDaa; });

      const std::string address = *wallet.state().receiveAddress;
      nlohmann::json fund{{"address", address}, {"amountTavi", kCoinTavi}, {"count", kCoins}, {"coinbase", true}};
      if (devnet::testing::httpRequest(devnet.httpPort(), "POST", "/devnet/fund", fund.dump()).status != 200) {
        state.SkipWithError("funding failed");
        return;
      }
      const sdk::DaaScore fundedAt = *wallet.state().nodeDaa;
      // Waits until the node is 1,200 DAA past the score read after funding; at 100 DAA per block
      // that is about 12 blocks.
      pumpUntil(io, [&] { return *wallet.state().nodeDaa >= fundedAt + 1200; });

      // CPU and wall time cover only consolidate(), not devnet start, funding or waiting.
      const double cpuBefore = processCpuSeconds();
      const auto start = Clock::now();
      std::vector<std::string> ids = run(io, wallet.consolidate());
      const double wall = std::chrono::duration<double>(Clock::now() - start).count();
      const double cpu = processCpuSeconds() - cpuBefore;
      const engine::ConsolidateRun& record = *wallet.state().consolidateRun;
      // SkipWithError marks the run but does not leave the function; the counters below are still
      // filled.
      if (record.phase != "done" || record.remaining != 1) state.SkipWithError("the run did not end in one coin");

      // Building and signing one 80-input transaction alone, with the
      // run's key map.
      std::vector<engine::CoinRecord> coins(80, engine::CoinRecord{});
      for (size_t i = 0; i < coins.size(); ++i) {
        coins[i].address = address;
        coins[i].outpoint.index = static_cast<uint32_t>(i);
        coins[i].amount = kCoinTavi;
        coins[i].scriptPublicKey = sdk::payToAddressScript(address);
      }
      engine::SigningKeyMap keys = wallet.deriveKeyMap(*wallet.state().signingSecret);
      // Averaged over 50 builds to smooth out timer granularity.
      const int kBuilds = 50;
      const double buildBefore = processCpuSeconds();
      for (int i = 0; i < kBuilds; ++i) {
        benchmark::DoNotOptimize(engine::buildSignedTransaction(coins, address, {}, keys.keys(), 0, "devnet"));
      }
      const double buildCpu = (processCpuSeconds() - buildBefore) / kBuilds;

      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      // With UseManualTime this wall time, not the whole iteration, is the reported time.
      state.SetIterationTime(wall);
      state.counters["rounds"] = record.round;
      state.counters["transactions"] = static_cast<double>(ids.size());
      state.counters["engine_cpu_ms_per_tx"] = cpu * 1000 / static_cast<double>(ids.size());
      state.counters["build_sign_cpu_ms_per_80_input_tx"] = buildCpu * 1000;
      // On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB.
      state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024;
      // Locked before the scope ends, before the directory is removed.
      run(io, wallet.lock());
    }
    std::filesystem::remove_all(dir);
  }
}
BENCHMARK(BM_Consolidate10kCoinbaseCoins)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
