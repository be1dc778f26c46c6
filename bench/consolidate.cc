// Whole-run figures of consolidation: 10,000 coinbase coins funded with one
// /devnet/fund on a devnet with a fast DAA pace, merged by the engine down
// to one coin. Reports the wall time, rounds, transactions, the engine
// process's CPU per transaction (everything it did during the run: reading
// coins, building, signing, submitting, polling), the CPU of building and
// signing one 80-input transaction alone, and the process's peak memory.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>

#include "engine/wallet_engine.h"
#include "sdk/rpc/rpc_client.h"
#include "sdk/script.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tavro;

constexpr uint32_t kCoins = 10'000;
constexpr sdk::Tavi kCoinTavi = 500'000'000;

struct Devnet {
  pid_t pid = -1;
  int rpcPort = 0, httpPort = 0;

  Devnet() {
    std::string exe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tavro-devnet").string();
    int out[2];
    if (pipe(out) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      execl(exe.c_str(), exe.c_str(), "--rpc-port", "0", "--http-port", "0", "--block-ms", "200", "--daa-per-block",
            "100", nullptr);
      _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    if (fscanf(f, "devnet ready rpc=ws://127.0.0.1:%d http=http://127.0.0.1:%d", &rpcPort, &httpPort) != 2) std::abort();
    fclose(f);
  }
  ~Devnet() {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  void post(const std::string& path, const std::string& body) const {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::address_v4::loopback(), static_cast<uint16_t>(httpPort)});
    socket.set_option(boost::asio::ip::tcp::no_delay(true));
    std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    boost::asio::write(socket, boost::asio::buffer(request));
    boost::system::error_code ec;
    std::string reply;
    char chunk[4096];
    for (size_t n; (n = socket.read_some(boost::asio::buffer(chunk), ec)) > 0 || !ec;) reply.append(chunk, n);
    if (reply.rfind("HTTP/1.1 200", 0) != 0) std::abort();
  }
};

// An io_context that ran out of work stays stopped until restarted; work
// finishing on another thread can leave it so between two steps.
void runOneStep(boost::asio::io_context& io) {
  if (io.stopped()) io.restart();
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

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_Consolidate10kCoinbaseCoins(benchmark::State& state) {
  for (auto _ : state) {
    Devnet devnet;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tavro-bench-consolidate-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    {
      boost::asio::io_context io;
      engine::KeyValueStore store(dir / "store.db");
      engine::EngineDependencies deps;
      deps.walletFactory = [](boost::asio::any_io_executor executor, sdk::WalletOptions options) {
        options.kdfOpsLimit = 1;
        options.kdfMemLimit = 8 * 1024;
        return sdk::Wallet::create(std::move(executor), std::move(options));
      };
      deps.log = [](engine::LogLevel, const std::string&) {};
      engine::WalletEngine wallet(io.get_executor(), store,
                                  {dir, "http://127.0.0.1:" + std::to_string(devnet.httpPort), sdk::KdfCost{1, 8}},
                                  std::move(deps));
      run(io, wallet.init());
      engine::NodeSettings node{"ws://127.0.0.1:" + std::to_string(devnet.rpcPort), "devnet"};
      run(io, wallet.setNode(std::move(node)));
      run(io, wallet.finishCreate("bench password",
                                  "legal winner thank year wave sausage worth useful legal winner thank yellow",
                                  std::nullopt));
      pumpUntil(io, [&] { return wallet.state().synced && wallet.state().receiveAddress && wallet.state().nodeDaa; });

      const std::string address = *wallet.state().receiveAddress;
      devnet.post("/devnet/fund", "{\"address\":\"" + address + "\",\"amountTavi\":" + std::to_string(kCoinTavi) +
                                      ",\"count\":" + std::to_string(kCoins) + ",\"coinbase\":true}");
      const sdk::DaaScore fundedAt = *wallet.state().nodeDaa;
      pumpUntil(io, [&] { return *wallet.state().nodeDaa >= fundedAt + 1200; });

      const double cpuBefore = processCpuSeconds();
      const auto start = Clock::now();
      std::vector<std::string> ids = run(io, wallet.consolidate());
      const double wall = std::chrono::duration<double>(Clock::now() - start).count();
      const double cpu = processCpuSeconds() - cpuBefore;
      const engine::ConsolidateRun& record = *wallet.state().consolidateRun;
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
      const int kBuilds = 50;
      const double buildBefore = processCpuSeconds();
      for (int i = 0; i < kBuilds; ++i) {
        benchmark::DoNotOptimize(engine::buildSignedTransaction(coins, address, {}, keys.keys(), 0, "devnet"));
      }
      const double buildCpu = (processCpuSeconds() - buildBefore) / kBuilds;

      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      state.SetIterationTime(wall);
      state.counters["rounds"] = record.round;
      state.counters["transactions"] = static_cast<double>(ids.size());
      state.counters["engine_cpu_ms_per_tx"] = cpu * 1000 / static_cast<double>(ids.size());
      state.counters["build_sign_cpu_ms_per_80_input_tx"] = buildCpu * 1000;
      state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024;
      run(io, wallet.lock());
    }
    std::filesystem::remove_all(dir);
  }
}
BENCHMARK(BM_Consolidate10kCoinbaseCoins)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
