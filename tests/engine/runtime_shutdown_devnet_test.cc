// Closing the app while a payment waits for the node: the runtime must end
// the suspended send while the engine it refers to still exists, never
// resume it, and never tell a listener (the screens may be gone).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "devnet/devnet_process.h"
#include "engine/engine_runtime.h"
#include "engine/engine_test_support.h"
#include "engine/send_test_support.h"

namespace tavro::engine {
namespace {

using namespace std::chrono_literals;
using devnet::testing::DevnetProcess;
using devnet::testing::httpRequest;

// ASSERT_EQ in a void helper returns only from this helper on failure, and the test goes on; the
// path is streamed into the failure message.
void devnetPost(DevnetProcess& devnet, const std::string& path, const nlohmann::json& body) {
  ASSERT_EQ(httpRequest(devnet.httpPort(), "POST", path, body.dump()).status, 200u) << path;
}

// Runs `operation(engine)` on the runtime and waits for its result.
template <typename T, typename Operation>
T call(EngineRuntime& runtime, Operation operation) {
  // The promise is shared with the completion handler, so the handler can still set it after this
  // function has thrown on timeout.
  auto result = std::make_shared<std::promise<T>>();
  std::future<T> answer = result->get_future();
  runtime.spawn<T>(std::move(operation), [result](std::exception_ptr error, T value) {
    // Passes either the failure or the value to the future, so answer.get() rethrows an
    // engine-side exception on the test thread.
    error ? result->set_exception(error) : result->set_value(std::move(value));
  });
  // Two minutes covers wallet creation on a live devnet; past that the test fails with an
  // exception instead of hanging.
  if (answer.wait_for(120s) != std::future_status::ready) throw std::runtime_error("the engine did not answer");
  return answer.get();
}

// Reads `read(engine)` on the engine thread until it holds, at most `limit`.
template <typename Read>
bool waitOnEngine(EngineRuntime& runtime, Read read, std::chrono::seconds limit = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::promise<bool> holds;
    // The read runs on the engine's thread through post while the test thread blocks on the
    // promise, so engine state is never read from two threads at once. The references the lambda
    // captures stay valid because get() waits for it.
    runtime.post([&] { holds.set_value(read(runtime.engine())); });
    if (holds.get_future().get()) return true;
    // Polls every 50 ms; with the default 60 s limit that is roughly 1200 reads at most.
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(EngineRuntimeShutdown, DuringASendEndsTheSuspendedSendWithoutResumingOrTellingAnyone) {
  // A short block interval lets funding confirm and mature within the waits below.
  DevnetProcess devnet({"--block-ms", "200", "--daa-per-block", "20"});
  testing::TempDir dir;
  EngineRuntimeOptions options;
  options.dataDir = dir.path();
  options.devnetWebOrigin = "http://127.0.0.1:" + std::to_string(devnet.httpPort());
  // Every SDK wallet the runtime creates gets the smallest key-derivation limits, which keeps
  // creation and unlocking quick.
  options.dependencies.walletFactory = [](boost::asio::any_io_executor executor, sdk::WalletOptions wallet) {
    wallet.kdfOpsLimit = 1;
    wallet.kdfMemLimit = 8 * 1024;
    return sdk::Wallet::create(std::move(executor), std::move(wallet));
  };
  // Log lines are discarded.
  options.dependencies.log = [](LogLevel, const std::string&) {};
  auto runtime = std::make_unique<EngineRuntime>(std::move(options));

  const NodeSettings node{devnet.rpcUrl(), "devnet"};
  call<bool>(*runtime, [node](WalletEngine& engine) -> boost::asio::awaitable<bool> {
    co_await engine.init();
    co_await engine.setNode(node);
    co_await engine.finishCreate("shutdown test password",
                                 "abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                                 "abandon abandon about",
                                 std::nullopt);
    co_return true;
  });
  ASSERT_TRUE(waitOnEngine(*runtime, [](WalletEngine& engine) {
    const EngineState& s = engine.state();
    return s.conn == ConnectionState::Connected && s.synced && s.receiveAddress && s.nodeDaa;
  }));
  std::string address;
  // Copies the address out on the engine thread; the previous wait made sure receiveAddress is
  // set.
  ASSERT_TRUE(waitOnEngine(*runtime, [&](WalletEngine& engine) {
    address = *engine.state().receiveAddress;
    return true;
  }));
  // Two coins of 2 TVO each, where kTvo is 100,000,000 tavi.
  devnetPost(devnet, "/devnet/fund", {{"address", address}, {"amountTavi", 2 * testing::kTvo}, {"count", 2}});
  ASSERT_TRUE(waitOnEngine(*runtime, [](WalletEngine& engine) { return engine.state().balance.mature > 0; }));

  // The node stops answering once the payment is recorded as sent.
  std::atomic<bool> stalled = false;
  std::atomic<int> callsAfterClose = 0;
  std::atomic<bool> closing = false;
  // The listener is added on the engine thread. Once any local activity entry is unconfirmed,
  // meaning the send is recorded, it asks the devnet to stall for 60 s, so the submission's answer
  // cannot arrive before shutdown.
  runtime->post([&] {
    runtime->engine().subscribe([&] {
      // Counted before anything else, so every notification after closing is set shows in the
      // final check.
      if (closing) ++callsAfterClose;
      if (stalled) return;
      for (const ActivityEntry& entry : runtime->engine().readLocalActivity()) {
        if (!entry.unconfirmed) continue;
        stalled = true;
        devnetPost(devnet, "/devnet/fault", {{"mode", "stall"}, {"durationMs", 60000}});
      }
    });
  });
  std::atomic<bool> sendEnded = false;
  // The completion sets sendEnded on any outcome, success or failure, which is why its never
  // running proves the send was not resumed.
  runtime->spawn<std::vector<std::string>>(
      [](WalletEngine& engine) { return engine.send(testing::otherDevnetAddress(), testing::kTvo / 2); },
      [&](std::exception_ptr, std::vector<std::string>) { sendEnded = true; });
  // Both conditions are needed: the stall has been requested, and the engine still marks the
  // transaction as in flight.
  ASSERT_TRUE(waitOnEngine(*runtime, [&](WalletEngine& engine) { return stalled && engine.state().txInFlight; }));
  std::this_thread::sleep_for(300ms);  // the submission is on the wire, its answer awaited

  // Set before the reset, so every listener call from here on is counted.
  closing = true;
  // Destroying the runtime is the shutdown under test. The suspended send must end while the
  // engine still exists, without its completion running.
  runtime.reset();
  EXPECT_FALSE(sendEnded) << "the send was resumed after the runtime stopped";
  EXPECT_EQ(callsAfterClose, 0) << "a listener was called while the runtime closed";
}

}  // namespace
}  // namespace tavro::engine
