// The engine's web-service queries with a scripted HTTP client: which
// requests are made, and how failures and odd answers read.
#include <gtest/gtest.h>

#include <map>

#include "engine/engine_test_peer.h"
#include "engine/engine_test_support.h"

namespace tavro::engine::testing {
namespace {

using nlohmann::json;

// An engine on devnet whose GETs the test answers by URL (404 otherwise).
struct ServicesFixture {
  std::vector<std::string> requested;
  std::map<std::string, HttpResponse> answers;
  EngineFixture fixture{[this] {
    EngineDependencies deps;
    deps.httpGet = [this](std::string url, std::chrono::milliseconds) -> boost::asio::awaitable<HttpResponse> {
      requested.push_back(url);
      auto it = answers.find(url);
      co_return it == answers.end() ? HttpResponse{404, R"({"error":"not found"})"} : it->second;
    };
    return deps;
  }()};

  ServicesFixture() {
    EngineState& s = EngineTestPeer::state(*fixture.engine);
    s.networkId = "devnet";
    s.wallet = std::make_shared<FakeWallet>(sdk::WalletOptions{});
    s.conn = ConnectionState::Connected;
  }
  WalletEngine& engine() { return *fixture.engine; }
  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    return runToEnd(fixture.io, std::move(operation));
  }
  static std::string rewardUrl(const std::string& address) {
    return "http://127.0.0.1:8080/api/v1/addresses/" + address + "/holder-reward";
  }
  void answerReward(const std::string& address, int64_t production) {
    answers[rewardUrl(address)] = {200, json{{"is_miner", true}, {"production_24h_tavi", production}}.dump()};
  }
};

TEST(ServicesEngine, HolderRewardWalksCandidatesInOrderUntilOneProduces) {
  ServicesFixture f;
  EngineState& s = EngineTestPeer::state(f.engine());
  s.receiveAddress = "r1";
  s.receiveAddresses = {"r0", "r1"};
  s.accountAddresses = {"a0", "a1"};
  f.answerReward("r1", 0);
  f.answerReward("r0", 0);
  f.answerReward("a0", 5);
  f.answerReward("a1", 9);

  std::optional<HolderReward> reward = f.run(f.engine().holderReward());
  ASSERT_TRUE(reward);
  EXPECT_EQ(reward->address, "a0");
  EXPECT_EQ(reward->productionRaw, 5);
  EXPECT_EQ(f.requested, (std::vector<std::string>{f.rewardUrl("r1"), f.rewardUrl("r0"), f.rewardUrl("a0")}));
  EXPECT_EQ(s.holderRewardAddress, "a0");

  // The remembered producer is asked first, and alone while it produces.
  f.requested.clear();
  EXPECT_EQ(f.run(f.engine().holderReward())->address, "a0");
  EXPECT_EQ(f.requested, std::vector<std::string>{f.rewardUrl("a0")});

  // Once it stops producing it is forgotten and the walk starts over.
  f.answerReward("a0", 0);
  f.requested.clear();
  EXPECT_EQ(f.run(f.engine().holderReward())->address, "a1");
  EXPECT_EQ(f.requested.front(), f.rewardUrl("a0"));
  EXPECT_EQ(f.requested.back(), f.rewardUrl("a1"));
  EXPECT_EQ(s.holderRewardAddress, "a1");
}

TEST(ServicesEngine, HolderRewardStopsAtTheFirstAddressWithoutAnswer) {
  ServicesFixture f;
  EngineState& s = EngineTestPeer::state(f.engine());
  s.receiveAddress = "r0";
  s.accountAddresses = {"a0", "a1"};
  f.answerReward("r0", 0);
  f.answers[f.rewardUrl("a0")] = {500, "{}"};
  f.answerReward("a1", 7);  // would produce, but is never asked

  std::optional<HolderReward> reward = f.run(f.engine().holderReward());
  ASSERT_TRUE(reward);
  EXPECT_EQ(reward->address, "r0");  // the first answer
  EXPECT_EQ(reward->productionRaw, 0);
  EXPECT_EQ(f.requested.size(), 2u);
  EXPECT_FALSE(s.holderRewardAddress);

  // Failing on the very first address gives nothing at all.
  f.answers.erase(f.rewardUrl("r0"));
  EXPECT_FALSE(f.run(f.engine().holderReward()));
}

TEST(ServicesEngine, QueriesNeedAConnectedWallet) {
  ServicesFixture f;
  f.answerReward("r0", 5);
  EngineTestPeer::state(f.engine()).receiveAddress = "r0";
  EngineTestPeer::state(f.engine()).conn = ConnectionState::Connecting;
  EXPECT_FALSE(f.run(f.engine().holderReward()));
  EXPECT_FALSE(f.run(f.engine().holderRewardFor("r0")));
  EXPECT_FALSE(f.run(f.engine().serviceStandingFor("r0")));
  EngineTestPeer::state(f.engine()).conn = ConnectionState::Connected;
  EngineTestPeer::state(f.engine()).wallet.reset();
  EXPECT_FALSE(f.run(f.engine().holderReward()));
  EXPECT_TRUE(f.requested.empty());
}

TEST(ServicesEngine, AddressesArePercentEncodedInPaths) {
  ServicesFixture f;
  f.answers["http://127.0.0.1:8080/api/v1/addresses/tavrodev%3Aqabc/service-strikes"] = {
      200, R"({"consecutive_misses":3,"lifetime_strikes":4})"};
  std::optional<ServiceStanding> standing = f.run(f.engine().serviceStandingFor("tavrodev:qabc"));
  ASSERT_TRUE(standing);
  EXPECT_EQ(standing->consecutiveMisses, 3);
  EXPECT_EQ(standing->lifetimeStrikes, 4);
}

TEST(ServicesEngine, CapabilitiesAndAvailabilityAreNeverAskedOnDevnet) {
  ServicesFixture f;
  EXPECT_FALSE(f.run(f.engine().fetchCapabilities()));
  EXPECT_FALSE(f.run(f.engine().fetchAiAvailability()));
  EXPECT_TRUE(f.requested.empty());

  EngineTestPeer::state(f.engine()).networkId = "testnet-10";
  std::string origin = f.engine().webOrigin();
  f.answers[origin + "/api/v1/capabilities"] = {200, R"([{"model_id_hex":"AB","miner_count":2}])"};
  f.answers[origin + "/api/v1/ai/availability"] = {200, R"({"model_id_hex":"CD","available":true})"};
  EXPECT_EQ(f.run(f.engine().fetchCapabilities()), (std::map<std::string, int64_t>{{"ab", 2}}));
  std::optional<AiAvailability> availability = f.run(f.engine().fetchAiAvailability());
  ASSERT_TRUE(availability);
  EXPECT_EQ(availability->modelIdHex, "cd");
  EXPECT_TRUE(availability->available);

  // An object where a list belongs is no capability map.
  f.answers[origin + "/api/v1/capabilities"] = {200, R"({"model_id_hex":"AB","miner_count":2})"};
  EXPECT_FALSE(f.run(f.engine().fetchCapabilities()));
}

TEST(ServicesEngine, ExplorerGetGivesNothingWhenTheRequestFails) {
  EngineDependencies deps;
  deps.httpGet = [](std::string url, std::chrono::milliseconds) -> boost::asio::awaitable<HttpResponse> {
    if (url.ends_with("/throws")) throw Error("connection refused");
    co_return HttpResponse{200, R"({"ok":true})"};
  };
  EngineFixture f(std::move(deps));
  EngineTestPeer::state(*f.engine).networkId = "devnet";
  EXPECT_EQ(runToEnd(f.io, f.engine->explorerGet("/fine", "x")), json({{"ok", true}}));
  EXPECT_FALSE(runToEnd(f.io, f.engine->explorerGet("/throws", "x")));
}

}  // namespace
}  // namespace tavro::engine::testing
