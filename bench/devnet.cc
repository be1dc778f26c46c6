// Whole-run figures of tavro-devnet as a separate process: funding 100,000
// coins in one call, reading them back with getUtxosByAddresses, and
// accepting 6,000 consolidation transactions of 80 inputs (the devnet's own
// CPU time, read from /proc, is the figure; signing is the client's).
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "sdk/keys.h"
#include "sdk/rpc/rpc_client.h"
#include "sdk/script.h"
#include "sdk/signing.h"

namespace {

using Clock = std::chrono::steady_clock;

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
      execl(exe.c_str(), exe.c_str(), "--rpc-port", "0", "--http-port", "0", "--block-ms", "200", nullptr);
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
  // User + system CPU seconds of the devnet so far.
  double cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;
    double utime, stime;
    fields >> utime >> stime;
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  void post(const std::string& path, const std::string& body) const {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::address_v4::loopback(), static_cast<uint16_t>(httpPort)});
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

template <class T>
T run(boost::asio::io_context& io, boost::asio::awaitable<T> work) {
  auto future = boost::asio::co_spawn(io, std::move(work), boost::asio::use_future);
  while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) io.run_one();
  return future.get();
}

std::string fundBody(const std::string& address, int count) {
  return "{\"address\":\"" + address + "\",\"amountTavi\":100000000,\"count\":" + std::to_string(count) + "}";
}

void BM_Fund100kAndRead(benchmark::State& state) {
  const tavro::sdk::PrivateKey key(std::string(64, '5'));
  const std::string address = key.toAddress("devnet").toString();
  for (auto _ : state) {
    Devnet devnet;
    auto start = Clock::now();
    devnet.post("/devnet/fund", fundBody(address, 100'000));
    double fundSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    boost::asio::io_context io;
    tavro::sdk::RpcClient client(io.get_executor(), {"ws://127.0.0.1:" + std::to_string(devnet.rpcPort)});
    run(io, [&]() -> boost::asio::awaitable<int> { co_await client.connect(); co_return 0; }());
    start = Clock::now();
    auto utxos = run(io, client.getUtxosByAddresses({address}));
    double readSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (utxos.entries.size() != 100'000) state.SkipWithError("wrong coin count");
    state.SetIterationTime(fundSeconds + readSeconds);
    state.counters["fund_100k_s"] = fundSeconds;
    state.counters["get_utxos_100k_s"] = readSeconds;
    client.disconnect();
  }
}
BENCHMARK(BM_Fund100kAndRead)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Accept6000Consolidations(benchmark::State& state) {
  const tavro::sdk::PrivateKey key(std::string(64, '6'));
  const std::string address = key.toAddress("devnet").toString();
  const auto script = tavro::sdk::payToAddressScript(address);
  std::vector<tavro::sdk::PrivateKey> keys{key};
  for (auto _ : state) {
    Devnet devnet;
    for (int i = 0; i < 5; ++i) devnet.post("/devnet/fund", fundBody(address, 96'000));
    boost::asio::io_context io;
    tavro::sdk::RpcClient client(io.get_executor(), {"ws://127.0.0.1:" + std::to_string(devnet.rpcPort)});
    run(io, [&]() -> boost::asio::awaitable<int> { co_await client.connect(); co_return 0; }());
    auto coins = run(io, client.getUtxosByAddresses({address})).entries;
    std::vector<tavro::sdk::Transaction> signedTxs;
    for (size_t first = 0; first + 80 <= coins.size() && signedTxs.size() < 6000; first += 80) {
      tavro::sdk::Transaction tx;
      for (size_t i = first; i < first + 80; ++i) tx.inputs.push_back({coins[i].outpoint, {}, 0, 1, coins[i]});
      tx.outputs.push_back({tavro::sdk::Tavi{80} * 100'000'000 - 30'000'000, script});
      signedTxs.push_back(tavro::sdk::signTransaction(tx, keys, false));
    }
    double cpuBefore = devnet.cpuSeconds();
    auto start = Clock::now();
    run(io, [&]() -> boost::asio::awaitable<int> {
      for (auto& tx : signedTxs) co_await client.submitTransaction({std::move(tx), false});
      co_return 0;
    }());
    while (run(io, client.getUtxosByAddresses({address})).entries.size() != coins.size() - 6000 * 80 + 6000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    double cpu = devnet.cpuSeconds() - cpuBefore;
    state.SetIterationTime(cpu);
    state.counters["devnet_cpu_s"] = cpu;
    state.counters["wall_s"] = wall;
    client.disconnect();
  }
}
BENCHMARK(BM_Accept6000Consolidations)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
