// Whole-run figures of tavro-devnet as a separate process:
//   devnet_fund_100k_coins        wall time of one /devnet/fund call for 100,000 coins
//   devnet_get_utxos_100k_coins   wall time of getUtxosByAddresses returning them
//   devnet_accept_6000x80_cpu     devnet CPU (user + system, from /proc) spent
//                                 decoding, validating, mining and indexing 6,000
//                                 signed consolidation transactions of 80 inputs
// Wall figures carry the devnet's CPU seconds as a counter, to judge them on a
// loaded machine. The client's signing is not part of any figure; it runs on
// every core before the CPU clock of the devnet is read.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "sdk/hex.h"
#include "sdk/keys.h"
#include "sdk/rpc/rpc_client.h"
#include "sdk/script.h"
#include "sdk/signing.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
namespace sdk = tavro::sdk;

constexpr sdk::Tavi kCoinTavi = 100'000'000;
constexpr size_t kConsolidations = 6000;
constexpr size_t kInputsPerTx = 80;
// Fund relies on each funding transaction holding 1,000 outputs when it rebuilds the outpoints.
constexpr size_t kFundOutputsPerTx = 1000;  // the devnet's funding transaction size
// The number of coroutines submitting at once over one connection.
constexpr size_t kParallelSubmissions = 8;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Owns a devnet child process. The constructor starts it and reads its ready line; the destructor
// stops and reaps it.
struct Devnet {
  pid_t pid = -1;
  int rpcPort = 0, httpPort = 0;
  std::string token;  // the controls' token, from the ready line

  explicit Devnet(const char* blockMs) {
    // The devnet binary is looked for next to this benchmark's own executable.
    std::string exe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tavro-devnet").string();
    int out[2];
    if (pipe(out) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // no stray devnet when the benchmark dies
      // The child's stdout becomes the pipe's write end, so its ready line reaches the parent.
      dup2(out[1], 1);
      execl(exe.c_str(), exe.c_str(), "--rpc-port", "0", "--http-port", "0", "--block-ms", blockMs, nullptr);
      // Reached only if execl fails; 127 is the usual exit code for a command that could not be
      // run.
      _exit(127);
    }
    // The parent closes its copy of the write end; only the child holds it now.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char tokenText[257] = {};
    // Any mismatch in the ready line aborts. %256s leaves room for the terminator in the 257-byte
    // buffer.
    if (fscanf(f, "devnet ready rpc=ws://127.0.0.1:%d http=http://127.0.0.1:%d token=%256s", &rpcPort, &httpPort,
               tokenText) != 3) {
      std::abort();
    }
    token = tokenText;
    fclose(f);
  }
  ~Devnet() {
    // SIGTERM, then waitpid to reap the child.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  std::string rpcUrl() const { return "ws://127.0.0.1:" + std::to_string(rpcPort); }

  // User + system CPU seconds of the devnet so far.
  double cpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in /proc/<pid>/stat is in parentheses and may contain spaces. Parsing
    // therefore starts after the last ')', at field 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    // Skipping 11 tokens passes fields 3-13 and lands on utime (14) and stime (15), both in clock
    // ticks.
    for (int i = 0; i < 11; ++i) fields >> skip;
    double utime, stime;
    fields >> utime >> stime;
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // One blocking HTTP/1.1 exchange per call, on its own io_context. Connection: close makes the
  // server end the stream, so the read loop stops at end of file.
  json request(const std::string& method, const std::string& path, const std::string& body = "") const {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::address_v4::loopback(), static_cast<uint16_t>(httpPort)});
    socket.set_option(boost::asio::ip::tcp::no_delay(true));
    std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                       "Content-Type: application/json\r\nX-Devnet-Token: " + token + "\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body;
    boost::asio::write(socket, boost::asio::buffer(text));
    boost::system::error_code ec;
    std::string reply;
    char chunk[4096];
    // Reads until read_some reports an error with no bytes, which is end of file after the server
    // closes.
    for (size_t n; (n = socket.read_some(boost::asio::buffer(chunk), ec)) > 0 || !ec;) reply.append(chunk, n);
    // Any status other than 200 aborts the whole benchmark process.
    if (reply.rfind("HTTP/1.1 200", 0) != 0) std::abort();
    // The JSON body starts after the blank line that ends the headers.
    return json::parse(reply.substr(reply.find("\r\n\r\n") + 4));
  }

  // Funds `address` with `count` coins of kCoinTavi and returns the coins,
  // as the funding transactions lay them out.
  std::vector<sdk::UtxoEntry> fund(const std::string& address, size_t count) const {
    json result = request("POST", "/devnet/fund",
                          json{{"address", address}, {"amountTavi", kCoinTavi}, {"count", count}}.dump());
    std::vector<sdk::UtxoEntry> coins;
    coins.reserve(count);
    sdk::ScriptPublicKey script = sdk::payToAddressScript(address);
    // Each transaction id yields outputs 0..999, stopped at count. For count 2,500 that is 1,000,
    // 1,000 and 500 from three ids.
    for (const auto& id : result["transactionIds"]) {
      sdk::Hash32 txId{};
      sdk::Bytes bytes = sdk::fromHex(id.get<std::string>());
      std::copy(bytes.begin(), bytes.end(), txId.begin());
      for (uint32_t i = 0; i < kFundOutputsPerTx && coins.size() < count; ++i) {
        // Each coin carries the funding reply's daaScore and is marked as not coinbase.
        coins.push_back({address, {txId, i}, kCoinTavi, script, result["daaScore"].get<uint64_t>(), false});
      }
    }
    return coins;
  }

  void waitForEmptyMempool() const {
    // Polls status every 50 ms until the mempool is empty.
    while (request("GET", "/devnet/status")["mempoolSize"].get<uint64_t>() != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
};

// Runs `work` on `io` from this thread until it completes.
template <class T>
T run(boost::asio::io_context& io, boost::asio::awaitable<T> work) {
  auto future = boost::asio::co_spawn(io, std::move(work), boost::asio::use_future);
  while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) io.run_one();
  return future.get();
}

boost::asio::awaitable<int> connect(sdk::RpcClient& client) {
  co_await client.connect();
  co_return 0;
}

void BM_Fund100kCoins(benchmark::State& state) {
  const std::string address = sdk::PrivateKey(std::string(64, '5')).toAddress("devnet").toString();
  for (auto _ : state) {
    // A fresh devnet per iteration, so the funding starts from an empty chain.
    Devnet devnet("0");
    double cpuBefore = devnet.cpuSeconds();
    auto start = Clock::now();
    devnet.request("POST", "/devnet/fund",
                   json{{"address", address}, {"amountTavi", kCoinTavi}, {"count", 100'000}}.dump());
    state.SetIterationTime(secondsSince(start));
    state.counters["devnet_cpu_s"] = devnet.cpuSeconds() - cpuBefore;
  }
}
BENCHMARK(BM_Fund100kCoins)->Name("devnet_fund_100k_coins")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_GetUtxos100kCoins(benchmark::State& state) {
  const std::string address = sdk::PrivateKey(std::string(64, '5')).toAddress("devnet").toString();
  for (auto _ : state) {
    Devnet devnet("0");
    // Funding happens before the timer, so only the UTXO query is timed.
    devnet.fund(address, 100'000);
    boost::asio::io_context io;
    sdk::RpcClient client(io.get_executor(), {devnet.rpcUrl()});
    run(io, connect(client));
    double cpuBefore = devnet.cpuSeconds();
    auto start = Clock::now();
    auto utxos = run(io, client.getUtxosByAddresses({address}));
    state.SetIterationTime(secondsSince(start));
    state.counters["devnet_cpu_s"] = devnet.cpuSeconds() - cpuBefore;
    if (utxos.entries.size() != 100'000) state.SkipWithError("wrong coin count");
    client.disconnect();
  }
}
BENCHMARK(BM_GetUtxos100kCoins)
    ->Name("devnet_get_utxos_100k_coins")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Signs the consolidations on every core; each spends kInputsPerTx coins
// into one output, paying the network minimum fee.
std::vector<sdk::Transaction> signConsolidations(const std::vector<sdk::UtxoEntry>& coins, const sdk::PrivateKey& key,
                                                 const sdk::ScriptPublicKey& payee) {
  std::vector<sdk::Transaction> txs(kConsolidations);
  std::vector<sdk::PrivateKey> keys{key};
  // hardware_concurrency may report 0; at least one worker runs.
  size_t workers = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      // Worker w signs t = w, w + workers, ...; each txs slot is written by exactly one thread.
      for (size_t t = w; t < kConsolidations; t += workers) {
        sdk::Transaction tx;
        // Transaction t spends coins t*80 .. t*80+79, using all 6,000 * 80 = 480,000 funded coins.
        for (size_t i = t * kInputsPerTx; i < (t + 1) * kInputsPerTx; ++i) {
          tx.inputs.push_back({coins[i].outpoint, {}, 0, 1, coins[i]});
        }
        // One output of 80 * 100,000,000 - 30,000,000 = 7,970,000,000 tavi.
        tx.outputs.push_back({kInputsPerTx * kCoinTavi - 30'000'000, payee});
        txs[t] = sdk::signTransaction(tx, keys, false);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  return txs;
}

void BM_Accept6000Consolidations(benchmark::State& state) {
  const sdk::PrivateKey key(std::string(64, '6'));
  const std::string address = key.toAddress("devnet").toString();
  const sdk::ScriptPublicKey payee = sdk::payToAddressScript(address);
  for (auto _ : state) {
    Devnet devnet("200");
    std::vector<sdk::UtxoEntry> coins;
    // 480,000 coins in chunks of 96,000 make five funding calls; min trims a final short chunk.
    for (size_t funded = 0; funded < kConsolidations * kInputsPerTx; funded += 96'000) {
      auto more = devnet.fund(address, std::min<size_t>(96'000, kConsolidations * kInputsPerTx - funded));
      coins.insert(coins.end(), more.begin(), more.end());
    }
    auto signStart = Clock::now();
    std::vector<sdk::Transaction> txs = signConsolidations(coins, key, payee);
    double signSeconds = secondsSince(signStart);

    boost::asio::io_context io;
    sdk::RpcClient client(io.get_executor(), {devnet.rpcUrl()});
    run(io, connect(client));
    double cpuBefore = devnet.cpuSeconds();
    auto start = Clock::now();
    size_t next = 0, accepted = 0;
    // All eight submitters share `next` and run on this one thread. The index is taken before the
    // await, so no two submit the same transaction.
    auto submitter = [&]() -> boost::asio::awaitable<int> {
      while (next < txs.size()) {
        // A named request: g++ 12 destroys a braced temporary inside co_await twice.
        sdk::SubmitTransactionRequest request{std::move(txs[next++]), false};
        co_await client.submitTransaction(std::move(request));
        ++accepted;
      }
      co_return 0;
    };
    std::vector<std::future<int>> running;
    for (size_t i = 0; i < kParallelSubmissions; ++i) {
      running.push_back(boost::asio::co_spawn(io, submitter(), boost::asio::use_future));
    }
    // Waiting in order while driving io keeps all submitters moving, not just the one being waited
    // on.
    for (auto& done : running) {
      while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) io.run_one();
      done.get();
    }
    // Waiting for an empty mempool makes the CPU figure include mining the last transactions.
    devnet.waitForEmptyMempool();
    double cpu = devnet.cpuSeconds() - cpuBefore;
    auto balance = run(io, client.getBalancesByAddresses({address})).entries.at(0).balance;
    // Every funded coin is spent, so the expected balance is 6,000 * 7,970,000,000 =
    // 47,820,000,000,000 tavi.
    if (accepted != kConsolidations || balance != kConsolidations * (kInputsPerTx * kCoinTavi - 30'000'000)) {
      state.SkipWithError("not every consolidation was accepted and mined");
    }
    // The reported time is the devnet's CPU seconds, not wall time; wall time goes into a counter.
    state.SetIterationTime(cpu);
    state.counters["wall_s"] = secondsSince(start);
    state.counters["client_sign_s"] = signSeconds;
    client.disconnect();
  }
}
BENCHMARK(BM_Accept6000Consolidations)
    ->Name("devnet_accept_6000x80_cpu")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
