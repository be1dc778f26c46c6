// --default-node / --default-network: the node offered to the page while
// the data folder stores none.
#include <sys/wait.h>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "host/bridge_script.h"
#include "host/core/default_node.h"
#include "host/dev_server_process.h"
#include "sdk/error.h"

namespace tavro::host {
namespace {

using nlohmann::json;

// TAVRO_DEV_TOKEN for the server started below.
constexpr char kToken[] = "default-node-token";

TEST(DefaultNode, AcceptsAWebSocketNodeOnAKnownNetwork) {
  EXPECT_EQ(parseDefaultNode("ws://127.0.0.1:23610", "devnet"), (engine::NodeSettings{"ws://127.0.0.1:23610", "devnet"}));
  EXPECT_EQ(parseDefaultNode("wss://node.example:443", "testnet-10").url, "wss://node.example:443");
  const struct {
    const char* url;
    const char* network;
  } refused[] = {
      {"http://127.0.0.1:23610", "devnet"}, {"127.0.0.1:23610", "devnet"},   {"ws://127.0.0.1", "devnet"},
      {"ws://:23610", "devnet"},            {"ws://127.0.0.1:0", "devnet"},  {"ws://127.0.0.1:70000", "devnet"},
      {"ws://127.0.0.1:23610/x", "devnet"}, {"ws://a b:1", "devnet"},        {"ws://127.0.0.1:23610", "devnet2"},
      {"ws://127.0.0.1:23610", ""},
  };
  for (const auto& c : refused) {
    EXPECT_THROW(parseDefaultNode(c.url, c.network), Error) << c.url << " on '" << c.network << "'";
  }
}

TEST(DevServerDefaultNode, OfferedUntilTheUserStoresANode) {
  testing::DevServerProcess server(kToken, {"--default-node", "ws://127.0.0.1:23999", "--default-network", "devnet"});
  boost::asio::io_context io;
  testing::BridgeScript script(io, server.port(), kToken);
  // While nothing is stored, loadNodeSettings returns the command-line default.
  EXPECT_EQ(script.call("engine.loadNodeSettings"), (json{{"url", "ws://127.0.0.1:23999"}, {"networkId", "devnet"}}));

  const json chosen = {{"url", "wss://node.example:23210"}, {"networkId", "testnet-10"}};
  script.call("engine.saveNodeSettings", {{"settings", chosen}});
  // Once a node is saved, the stored one replaces the default.
  EXPECT_EQ(script.call("engine.loadNodeSettings"), chosen);
}

TEST(DevServerDefaultNode, AHalfGivenOrBadNodeStopsTheStart) {
  const std::string unused = (std::filesystem::temp_directory_path() / "tavro-dev-never-created").string();
  // A node without a network, a network without a node, and a valid pair with an ftp URL.
  const std::vector<std::string> refused[] = {
      {"--default-node", "ws://127.0.0.1:23610"},
      {"--default-network", "devnet"},
      {"--default-node", "ftp://x:1", "--default-network", "devnet"},
  };
  for (std::vector<std::string> args : refused) {
    args.insert(args.end(), {"--port", "0", "--data-dir", unused});
    const testing::ProgramRun run = testing::runDevServerToExit(args);
    // Exit code 2 for each bad default-node setup; args[0] names the case in the failure message.
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << args[0];
    EXPECT_TRUE(run.output.starts_with("tavro-wallet-dev: ")) << run.output;
    EXPECT_EQ(run.output.find("--data-dir is required"), std::string::npos) << run.output;
  }
  // None of the refused starts created the data folder.
  EXPECT_FALSE(std::filesystem::exists(unused));
}

}  // namespace
}  // namespace tavro::host
