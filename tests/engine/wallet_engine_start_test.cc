// Start-up: shared and retried init, the address prefix probe, and the
// "not initialised" guard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/engine_test_support.h"

namespace tavro::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using testing::EngineFixture;
using testing::Gate;
using testing::runToEnd;

// Two init calls made while the gate holds the load must run loadSdk once, and both must finish
// when it completes.
TEST(WalletEngineInit, ConcurrentCallsShareOneLoad) {
  int loads = 0;
  std::unique_ptr<Gate> gate;
  EngineDependencies deps;
  deps.loadSdk = [&]() -> boost::asio::awaitable<void> {
    ++loads;
    co_await gate->wait();
  };
  EngineFixture f(std::move(deps));
  // Built after the fixture because it needs the fixture's io_context; loadSdk reads it only when
  // called.
  gate = std::make_unique<Gate>(f.io);
  int emits = 0;
  f.engine->subscribe([&] { ++emits; });

  auto first = boost::asio::co_spawn(f.io, f.engine->init(), boost::asio::use_future);
  auto second = boost::asio::co_spawn(f.io, f.engine->init(), boost::asio::use_future);
  // poll runs only ready handlers, so both inits reach the gate while it stays shut.
  f.io.poll();
  EXPECT_EQ(loads, 1);
  EXPECT_FALSE(f.engine->isInitialized());

  gate->open();
  f.io.run();
  first.get();
  second.get();
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(f.engine->isInitialized());
  // The shared load ends with a single change event.
  EXPECT_EQ(emits, 1);

  f.initEngine();  // already loaded: finishes at once
  EXPECT_EQ(loads, 1);
  gate.reset();  // its timer goes before the fixture's io_context
}

TEST(WalletEngineInit, FailureReachesEveryWaiterAndTheNextCallRetries) {
  int loads = 0;
  EngineDependencies deps;
  deps.loadSdk = [&]() -> boost::asio::awaitable<void> {
    // Only the first load fails and the second succeeds, which shows the failure is not kept.
    if (++loads == 1) throw Error("SDK module failed to load");
    co_return;
  };
  EngineFixture f(std::move(deps));

  auto first = boost::asio::co_spawn(f.io, f.engine->init(), boost::asio::use_future);
  auto second = boost::asio::co_spawn(f.io, f.engine->init(), boost::asio::use_future);
  f.io.run();
  // Both waiters receive the same error text.
  for (auto* outcome : {&first, &second}) {
    try {
      outcome->get();
      ADD_FAILURE() << "init should have failed";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "SDK module failed to load");
    }
  }
  EXPECT_FALSE(f.engine->isInitialized());

  // This retries the load, calling loadSdk a second time.
  f.initEngine();
  EXPECT_EQ(loads, 2);
  EXPECT_TRUE(f.engine->isInitialized());
}

// One probe outcome: the address the probe returns, the log level and line expected, and the
// prefix kept in the status.
struct ProbeCase {
  const char* name;
  std::function<std::string()> address;
  LogLevel level;
  std::string line;
  std::optional<std::string> prefix;
};

TEST(WalletEngineInit, AddressPrefixProbe) {
  const ProbeCase cases[] = {
      {"expected prefix", [] { return std::string("tavro:qqxyz"); }, LogLevel::Info,
       "[wallet] address prefix verified: tavro", "tavro"},
      {"another prefix", [] { return std::string("tavrotest:qqxyz"); }, LogLevel::Warning,
       "[wallet] unexpected address prefix (expected 'tavro'): tavrotest", "tavrotest"},
      {"empty prefix", [] { return std::string(":qqxyz"); }, LogLevel::Warning,
       "[wallet] unexpected address prefix (expected 'tavro'): ", std::nullopt},
      {"probe throws", []() -> std::string { throw Error("bad key"); }, LogLevel::Error,
       "[wallet] prefix verification failed bad key", std::nullopt},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> probed;
    EngineDependencies deps;
    // Records each call, to show that the probe runs once with kPrefixProbeKey on mainnet.
    deps.addressOf = [&](const std::string& key, const std::string& network) {
      probed.emplace_back(key, network);
      return c.address();
    };
    EngineFixture f(std::move(deps));
    f.initEngine();
    EXPECT_TRUE(f.engine->isInitialized()) << "start-up succeeds whatever the probe gives";
    EXPECT_THAT(probed, ElementsAre(Pair(std::string(kPrefixProbeKey), "mainnet")));
    EXPECT_THAT(f.logLines, ElementsAre(Pair(c.level, c.line)));
    // Any non-empty prefix is kept, even an unexpected one such as tavrotest from
    // "tavrotest:qqxyz". The prefix is left unset when it is empty or the probe throws.
    EXPECT_EQ(f.engine->getStatus().addressPrefix, c.prefix);
  }
}

TEST(WalletEngineInit, ProductionProbeFindsTheMainnetPrefix) {
  std::vector<std::string> lines;
  EngineDependencies deps;
  // Takes the default addressOf, so the real derivation has to yield the mainnet prefix.
  deps.addressOf = EngineDependencies::withDefaults().addressOf;
  EngineFixture f(std::move(deps));
  f.initEngine();
  EXPECT_EQ(f.engine->state().addressPrefix, "tavro");
  EXPECT_THAT(f.logLines, ElementsAre(Pair(LogLevel::Info, "[wallet] address prefix verified: tavro")));
}

TEST(WalletEngineInit, OperationsBeforeStartUpFailWithOneMessage) {
  EngineFixture f;
  // The inner catch checks the message and then rethrows, so EXPECT_THROW still sees an Error.
  EXPECT_THROW(
      {
        try {
          f.engine->ensureWallet();
        } catch (const Error& e) {
          EXPECT_STREQ(e.what(), kSdkNotInitialized.text);
          throw;
        }
      },
      Error);
  for (auto operation : {std::function<void()>([&] { runToEnd(f.io, f.engine->setNode(defaultNode())); }),
                         std::function<void()>([&] { runToEnd(f.io, f.engine->exists()); })}) {
    try {
      operation();
      ADD_FAILURE() << "should need the SDK";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), kSdkNotInitialized.text);
    }
  }
  // None of the refused calls built a wallet.
  EXPECT_TRUE(f.builtWallets.empty());
}

}  // namespace
}  // namespace tavro::engine
