// The web-services topic with a scripted HTTP client and a scripted view of
// the wallet: which requests are made, and how failures and odd answers read.
#include <gtest/gtest.h>

#include <map>

#include "engine/engine_test_support.h"
#include "engine/services/services_topic.h"

namespace tavro::engine::testing {
namespace {

using nlohmann::json;

// The wallet as the topic sees it, set by the test.
struct FakeServicesContext : ServicesContext {
  // The defaults give a devnet wallet with a connected node and no addresses.
  std::string network = "devnet";
  bool connected = true;
  std::optional<std::string> active;
  std::vector<std::string> receive;
  std::vector<std::string> account;

  std::string networkId() const override { return network; }
  bool nodeConnected() const override { return connected; }
  std::optional<std::string> activeReceiveAddress() const override { return active; }
  std::vector<std::string> receiveAddresses() const override { return receive; }
  std::vector<std::string> accountAddresses() const override { return account; }
};

// The topic on devnet with a connected node, whose GETs the test answers by
// URL (404 otherwise).
struct ServicesFixture {
  boost::asio::io_context io;
  std::vector<std::string> requested;
  std::map<std::string, HttpResponse> answers;
  FakeServicesContext wallet;
  // The fake GET records every URL before answering, so tests can check which requests were made
  // and in what order.
  ServicesTopic services{io.get_executor(),
                         [this](std::string url, std::chrono::milliseconds) -> boost::asio::awaitable<HttpResponse> {
                           requested.push_back(url);
                           auto it = answers.find(url);
                           co_return it == answers.end() ? HttpResponse{404, R"({"error":"not found"})"} : it->second;
                         },
                         "http://127.0.0.1:8080", wallet, [] {}};

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    return runToEnd(io, std::move(operation));
  }
  static std::string rewardUrl(const std::string& address) {
    return "http://127.0.0.1:8080/api/v1/addresses/" + address + "/holder-reward";
  }
  void answerReward(const std::string& address, int64_t production) {
    // Every scripted answer reports is_miner true; only the 24-hour production varies.
    answers[rewardUrl(address)] = {200, json{{"is_miner", true}, {"production_24h_tavi", production}}.dump()};
  }
};

// The expectations show the walk: the active address first, then the receive addresses, then the
// account addresses. r1 is asked only once although it is both active and a receive address. The
// first nonzero production (a0 with 5) ends the walk, so a1 is not asked.
TEST(ServicesEngine, HolderRewardWalksCandidatesInOrderUntilOneProduces) {
  ServicesFixture f;
  f.wallet.active = "r1";
  f.wallet.receive = {"r0", "r1"};
  f.wallet.account = {"a0", "a1"};
  f.answerReward("r1", 0);
  f.answerReward("r0", 0);
  f.answerReward("a0", 5);
  f.answerReward("a1", 9);

  std::optional<HolderReward> reward = f.run(f.services.holderReward());
  ASSERT_TRUE(reward);
  EXPECT_EQ(reward->address, "a0");
  EXPECT_EQ(reward->productionRaw, 5);
  EXPECT_EQ(f.requested, (std::vector<std::string>{f.rewardUrl("r1"), f.rewardUrl("r0"), f.rewardUrl("a0")}));
  EXPECT_EQ(f.services.holderRewardAddress(), "a0");

  // The remembered producer is asked first, and alone while it produces.
  f.requested.clear();
  // With a producer remembered, one request is enough.
  EXPECT_EQ(f.run(f.services.holderReward())->address, "a0");
  EXPECT_EQ(f.requested, std::vector<std::string>{f.rewardUrl("a0")});

  // Once it stops producing it is forgotten and the walk starts over.
  f.answerReward("a0", 0);
  f.requested.clear();
  EXPECT_EQ(f.run(f.services.holderReward())->address, "a1");
  // a0 is asked first and answers 0, so it is forgotten and the walk goes on until a1, the only
  // address still producing.
  EXPECT_EQ(f.requested.front(), f.rewardUrl("a0"));
  EXPECT_EQ(f.requested.back(), f.rewardUrl("a1"));
  EXPECT_EQ(f.services.holderRewardAddress(), "a1");
}

// The 500 on a0 ends the walk. The result falls back to r0's zero answer, the first answer
// received, and no producer is remembered because none produced.
TEST(ServicesEngine, HolderRewardStopsAtTheFirstAddressWithoutAnswer) {
  ServicesFixture f;
  f.wallet.active = "r0";
  f.wallet.account = {"a0", "a1"};
  f.answerReward("r0", 0);
  f.answers[f.rewardUrl("a0")] = {500, "{}"};
  f.answerReward("a1", 7);  // would produce, but is never asked

  std::optional<HolderReward> reward = f.run(f.services.holderReward());
  ASSERT_TRUE(reward);
  EXPECT_EQ(reward->address, "r0");  // the first answer
  EXPECT_EQ(reward->productionRaw, 0);
  EXPECT_EQ(f.requested.size(), 2u);
  EXPECT_FALSE(f.services.holderRewardAddress());

  // Failing on the very first address gives nothing at all.
  f.answers.erase(f.rewardUrl("r0"));
  // With r0 unscripted, its 404 fails the very first request.
  EXPECT_FALSE(f.run(f.services.holderReward()));
}

// Every query returns nothing while the node is disconnected, and no request is made.
TEST(ServicesEngine, QueriesNeedAConnectedWallet) {
  ServicesFixture f;
  f.answerReward("r0", 5);
  f.wallet.active = "r0";
  f.wallet.connected = false;
  EXPECT_FALSE(f.run(f.services.holderReward()));
  EXPECT_FALSE(f.run(f.services.holderRewardFor("r0")));
  EXPECT_FALSE(f.run(f.services.serviceStandingFor("r0")));
  EXPECT_TRUE(f.requested.empty());
}

// The real engine's dependency counts as a connected node only through a connected SDK wallet; a
// fresh engine has none, so its scripted httpGet is never called.
TEST(ServicesEngine, TheEngineCountsANodeConnectedOnlyWithAWalletThatIsConnected) {
  std::vector<std::string> requested;
  EngineDependencies deps;
  deps.httpGet = [&requested](std::string url, std::chrono::milliseconds) -> boost::asio::awaitable<HttpResponse> {
    requested.push_back(url);
    co_return HttpResponse{200, R"({"is_miner":true,"production_24h_tavi":5})"};
  };
  EngineFixture f(std::move(deps));
  // A new engine has no SDK wallet and no connection.
  EXPECT_FALSE(runToEnd(f.io, f.engine->services().holderRewardFor("r0")));
  EXPECT_FALSE(runToEnd(f.io, f.engine->serviceStandingFor("r0")));
  EXPECT_TRUE(requested.empty());
}

TEST(ServicesEngine, AddressesArePercentEncodedInPaths) {
  ServicesFixture f;
  // The ':' in the address must be sent as %3A. Only the encoded URL is scripted, so an unencoded
  // request would get the 404.
  f.answers["http://127.0.0.1:8080/api/v1/addresses/tavrodev%3Aqabc/service-strikes"] = {
      200, R"({"consecutive_misses":3,"lifetime_strikes":4})"};
  std::optional<ServiceStanding> standing = f.run(f.services.serviceStandingFor("tavrodev:qabc"));
  ASSERT_TRUE(standing);
  EXPECT_EQ(standing->consecutiveMisses, 3);
  EXPECT_EQ(standing->lifetimeStrikes, 4);
}

// On devnet both fetches return nothing without any request. Switching the network to testnet-10
// lets them go to webOrigin.
TEST(ServicesEngine, CapabilitiesAndAvailabilityAreNeverAskedOnDevnet) {
  ServicesFixture f;
  EXPECT_FALSE(f.run(f.services.fetchCapabilities()));
  EXPECT_FALSE(f.run(f.services.fetchAiAvailability()));
  EXPECT_TRUE(f.requested.empty());

  f.wallet.network = "testnet-10";
  std::string origin = f.services.webOrigin();
  f.answers[origin + "/api/v1/capabilities"] = {200, R"([{"model_id_hex":"AB","miner_count":2}])"};
  f.answers[origin + "/api/v1/ai/availability"] = {200, R"({"model_id_hex":"CD","available":true})"};
  // Model ids are lowercased ("AB" becomes "ab") and mapped to their miner_count.
  EXPECT_EQ(f.run(f.services.fetchCapabilities()), (std::map<std::string, int64_t>{{"ab", 2}}));
  std::optional<AiAvailability> availability = f.run(f.services.fetchAiAvailability());
  ASSERT_TRUE(availability);
  EXPECT_EQ(availability->modelIdHex, "cd");
  EXPECT_TRUE(availability->available);

  // An object where a list belongs is no capability map.
  f.answers[origin + "/api/v1/capabilities"] = {200, R"({"model_id_hex":"AB","miner_count":2})"};
  EXPECT_FALSE(f.run(f.services.fetchCapabilities()));
}

TEST(ServicesEngine, ExplorerGetGivesNothingWhenTheRequestFails) {
  boost::asio::io_context io;
  FakeServicesContext wallet;
  ServicesTopic services(
      io.get_executor(),
      [](std::string url, std::chrono::milliseconds) -> boost::asio::awaitable<HttpResponse> {
        // Stands for a transport failure. explorerGet turns it into an empty result, while "/fine"
        // gets its parsed JSON body.
        if (url.ends_with("/throws")) throw Error("connection refused");
        co_return HttpResponse{200, R"({"ok":true})"};
      },
      "http://127.0.0.1:8080", wallet, [] {});
  EXPECT_EQ(runToEnd(io, services.explorerGet("/fine", "x")), json({{"ok", true}}));
  EXPECT_FALSE(runToEnd(io, services.explorerGet("/throws", "x")));
}

}  // namespace
}  // namespace tavro::engine::testing
