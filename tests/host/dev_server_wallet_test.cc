// A script drives whole wallets through the dev server's engine channel
// against a live devnet: create and open one, read its receive address and
// balance from the state snapshot, fund it, send to a second wallet and
// consolidate what is left.
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

#include "devnet/devnet_process.h"
#include "host/bridge_script.h"
#include "host/dev_server_process.h"

namespace tavro::host {
namespace {

namespace asio = boost::asio;
using nlohmann::json;

// The server is started with this token, and the script presents the same one, so its engine calls
// are accepted.
constexpr char kToken[] = "wallet-script-token";

TEST(DevServerWallet, ScriptCreatesAWalletOpensItOnTheDevnetAndReadsAddressAndBalance) {
  // The devnet runs with 200 ms blocks so that funding and maturity are reached well inside the
  // 60-second waits.
  devnet::testing::DevnetProcess devnet({"--block-ms", "200"});
  // Points the dev server at the devnet's web port, which the /devnet/fund call below also uses.
  testing::DevServerProcess server(kToken, {"--devnet-web", "http://127.0.0.1:" + std::to_string(devnet.httpPort())});
  asio::io_context io;
  testing::BridgeScript script(io, server.port(), kToken);

  // The engine is set up in order: init, then setNode for the node, then create for a phrase, then
  // finishCreate with that phrase, which opens the wallet.
  script.call("engine.init");
  script.call("engine.setNode", {{"settings", {{"url", devnet.rpcUrl()}, {"networkId", "devnet"}}}});
  json phrase = script.call("engine.create");
  ASSERT_TRUE(phrase.is_string());
  script.call("engine.finishCreate", {{"password", "script password"}, {"phrase", phrase}, {"alias", "Scripted"}});

  // Polls state snapshots until the predicate holds or 60 seconds pass; the checks that follow
  // dump the state when they fail.
  json state = script.waitForState(
      [](const json& s) { return s["conn"] == "connected" && s["synced"] == true && s["receiveAddress"].is_string(); },
      std::chrono::seconds(60));
  ASSERT_EQ(state["conn"], "connected") << state.dump();
  EXPECT_EQ(state["isOpen"], true);
  EXPECT_EQ(state["networkId"], "devnet");
  const std::string address = state["receiveAddress"];
  // rfind from position 0 is a starts-with check for the devnet address prefix.
  EXPECT_EQ(address.rfind("tavrodev:", 0), 0u) << address;

  // Two outputs of 250000000 make the 500000000 mature balance waited for next, which the state
  // reports as a decimal string.
  auto funded = devnet::testing::httpRequest(devnet.httpPort(), "POST", "/devnet/fund",
                                             json{{"address", address}, {"amountTavi", 250000000}, {"count", 2}}.dump());
  ASSERT_EQ(funded.status, 200u) << funded.body;

  state = script.waitForState([](const json& s) { return s["balance"]["mature"] == "500000000"; },
                              std::chrono::seconds(60));
  EXPECT_EQ(state["balance"]["mature"], "500000000") << state.dump();
  EXPECT_EQ(state["activeWallet"]["alias"], "Scripted");
}

TEST(DevServerWallet, ScriptFundsAWalletSendsToAnotherAndConsolidates) {
  // Adds "--daa-per-block" to the devnet flags; the later wait compares nodeDaa against the score
  // taken right after the send.
  devnet::testing::DevnetProcess devnet({"--block-ms", "200", "--daa-per-block", "10"});
  testing::DevServerProcess server(kToken, {"--devnet-web", "http://127.0.0.1:" + std::to_string(devnet.httpPort())});
  asio::io_context io;
  testing::BridgeScript script(io, server.port(), kToken);

  script.call("engine.init");
  script.call("engine.setNode", {{"settings", {{"url", devnet.rpcUrl()}, {"networkId", "devnet"}}}});
  // The phrase from engine.create is passed straight into finishCreate, which opens the first
  // wallet, "Payer".
  script.call("engine.finishCreate",
              {{"password", "script password"}, {"phrase", script.call("engine.create")}, {"alias", "Payer"}});
  json state = script.waitForState([](const json& s) { return s["synced"] == true && s["accountId"].is_string(); },
                                   std::chrono::seconds(60));
  ASSERT_EQ(state["synced"], true) << state.dump();
  const std::string payer = state["accountId"];

  // engine.addWallet returns the new account id. The wait below shows that the new wallet becomes
  // the active one, so its receive address can be read.
  const std::string payee = script.call(
      "engine.addWallet",
      {{"password", "script password"}, {"phrase", script.call("engine.create")}, {"alias", "Payee"}});
  state = script.waitForState(
      [&](const json& s) { return s["accountId"] == payee && s["receiveAddress"].is_string(); },
      std::chrono::seconds(60));
  ASSERT_EQ(state["accountId"], payee) << state.dump();
  const std::string payeeAddress = state["receiveAddress"];
  ASSERT_EQ(payeeAddress.rfind("tavrodev:", 0), 0u);
  // Switches back to the payer and waits until switchingWallet is null and the wallet has synced,
  // so the address and balance read next belong to the payer.
  script.call("engine.selectWallet", {{"accountId", payer}});
  state = script.waitForState(
      [&](const json& s) { return s["accountId"] == payer && s["switchingWallet"].is_null() && s["synced"] == true; },
      std::chrono::seconds(60));
  const std::string payerAddress = state["receiveAddress"];

  // 100 outputs of 100000000 make the 10000000000 mature balance waited for.
  auto funded = devnet::testing::httpRequest(devnet.httpPort(), "POST", "/devnet/fund",
                                             json{{"address", payerAddress}, {"amountTavi", 100000000}, {"count", 100}}.dump());
  ASSERT_EQ(funded.status, 200u) << funded.body;
  state = script.waitForState([](const json& s) { return s["balance"]["mature"] == "10000000000"; },
                              std::chrono::seconds(60));
  ASSERT_EQ(state["balance"]["mature"], "10000000000") << state.dump();

  // The confirmed fee travels as a cap: below today's fee nothing is sent.
  json payment{{"destination", payeeAddress}, {"amount", "2500000000"}, {"feeCap", "0"}};
  // A cap of 0 must be refused, and the error text must name the current fee.
  try {
    script.call("engine.send", payment);
    ADD_FAILURE() << "a fee cap of 0 was accepted";
  } catch (const std::runtime_error& refused) {
    EXPECT_NE(std::string(refused.what()).find("The network fee is now 0.3 TVO, more than the 0 TVO you confirmed."),
              std::string::npos)
        << refused.what();
  }
  // Raising the cap lets the same payment through as one transaction.
  payment["feeCap"] = "30000000";
  json sent = script.call("engine.send", payment);
  ASSERT_EQ(sent.size(), 1u) << sent.dump();

  // Consolidation spends only coins the engine's last view of the DAA
  // score shows as mature: let the status poll see the chain move on.
  const uint64_t sentAt = std::stoull(script.call("engine.getState")["nodeDaa"].get<std::string>());
  state = script.waitForState(
      [&](const json& s) { return std::stoull(s["nodeDaa"].get<std::string>()) > sentAt + 40; },
      std::chrono::seconds(60));
  // engine.consolidate returns its transactions; afterwards the run's phase is "done" and the
  // wallet holds one coin.
  json merged = script.call("engine.consolidate");
  EXPECT_EQ(merged.size(), 1u) << "75 coins fit one transaction: " << merged.dump();
  state = script.call("engine.getState");
  EXPECT_EQ(state["consolidateRun"]["phase"], "done") << state["consolidateRun"].dump();
  EXPECT_EQ(script.call("engine.utxoStats")["count"], 1);

  // Per-wallet totals in the wallets list are refreshed first, so the payee's entry shows the
  // 2500000000 sent to it.
  script.call("engine.refreshWalletTotals");
  state = script.call("engine.getState");
  for (const json& wallet : state["wallets"]) {
    if (wallet["accountId"] == payee) {
      EXPECT_EQ(wallet["balanceTavi"], "2500000000");
    }
  }
}

}  // namespace
}  // namespace tavro::host
