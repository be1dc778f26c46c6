// The chat through the dev server's engine channel against a live devnet:
// a funded wallet sends sealed messages, the answers arrive and open, the
// store on disk holds no plaintext, and conversations survive closing the
// chat and locking the wallet.
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "devnet/devnet_process.h"
#include "host/bridge_script.h"
#include "host/dev_server_process.h"

namespace tavro::host {
namespace {

namespace asio = boost::asio;
using nlohmann::json;

// The bridge token BridgeScript connects with; it matches the server's TAVRO_DEV_TOKEN.
constexpr char kToken[] = "chat-script-token";
// Used both to create the wallet and to open it again after the lock near the end.
constexpr char kPassword[] = "chat script password";
// Upper bound for every waitForState below; the devnet makes a block every 200 ms.
constexpr std::chrono::seconds kWait{60};

// Returns a pointer into `state`, valid only while that json is not reassigned. It gives nullptr
// when the chat is closed, no conversation is selected, or `txId` is not among the selected
// conversation's messages.
const json* findMessage(const json& state, const std::string& txId) {
  if (!state["chat"].is_object()) return nullptr;
  // The snapshot carries the messages of the selected conversation only.
  const json& selected = state["chat"]["selected"];
  if (!selected.is_object()) return nullptr;
  for (const json& message : selected["messages"]) {
    if (message["id"] == txId) return &message;
  }
  return nullptr;
}

// A pending or missing message gives false, so waitForState keeps polling.
bool answered(const json& state, const std::string& txId) {
  const json* message = findMessage(state, txId);
  return message && (*message)["status"] == "answered";
}

// True once the chat has loaded, private mode is active and the tier chosen by chat["tier"]
// reports a positive miner count. For example, tier 1 with "miners": 3 gives true, while 0 or a
// missing count gives false.
bool chatReady(const json& s) {
  if (!s["chat"].is_object() || s["chat"]["loaded"] != true || s["chat"]["privateActive"] != true) return false;
  const json& chat = s["chat"];
  return chat["tiers"][chat["tier"].get<size_t>()]["miners"].is_number() &&
         chat["tiers"][chat["tier"].get<size_t>()]["miners"].get<int>() > 0;
}

std::string fileText(const std::filesystem::path& path) {
  // Reads the whole file as raw bytes, so binary store content is searched as is; an unopenable
  // file yields "".
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(DevServerChat, SealedMessagesAreAnsweredStoredEncryptedAndSurviveCloseAndLock) {
  devnet::testing::DevnetProcess devnet({"--block-ms", "200", "--daa-per-block", "10"});
  // The server is pointed at the devnet's HTTP port, separate from the node URL set over the
  // bridge below.
  testing::DevServerProcess server(kToken, {"--devnet-web", "http://127.0.0.1:" + std::to_string(devnet.httpPort())});
  asio::io_context io;
  testing::BridgeScript script(io, server.port(), kToken);

  // Order matters: init, then the node, then a wallet created from the phrase engine.create
  // returns; syncing starts only after that.
  script.call("engine.init");
  script.call("engine.setNode", {{"settings", {{"url", devnet.rpcUrl()}, {"networkId", "devnet"}}}});
  script.call("engine.finishCreate", {{"password", kPassword}, {"phrase", script.call("engine.create")}, {"alias", "Chat"}});
  json state = script.waitForState([](const json& s) { return s["synced"] == true && s["receiveAddress"].is_string(); }, kWait);
  ASSERT_EQ(state["synced"], true) << state.dump();
  // Ten outputs of 500000000 each make the 5000000000 mature balance awaited next, compared as a
  // string.
  auto funded = devnet::testing::httpRequest(
      devnet.httpPort(), "POST", "/devnet/fund",
      json{{"address", state["receiveAddress"]}, {"amountTavi", 500000000}, {"count", 10}}.dump());
  ASSERT_EQ(funded.status, 200u) << funded.body;
  state = script.waitForState([](const json& s) { return s["balance"]["mature"] == "5000000000"; }, kWait);
  ASSERT_EQ(state["balance"]["mature"], "5000000000");

  // The chat stays null until chat.open is called.
  EXPECT_TRUE(state["chat"].is_null());
  script.call("chat.open");
  script.call("chat.setWebMode", {{"mode", "off"}});
  state = script.waitForState(chatReady, kWait);
  ASSERT_TRUE(chatReady(state)) << state["chat"].dump();

  // A message goes out pending and comes back answered.
  const std::string question = "What is the block time of this network, roughly?";
  // chat.send answers with the txId and conversationId, and the message is already in the state as
  // pending right after the call.
  const json sent = script.call("chat.send", {{"text", question}});
  const std::string txId = sent["txId"];
  state = script.call("engine.getState");
  ASSERT_NE(findMessage(state, txId), nullptr) << state["chat"].dump();
  EXPECT_EQ((*findMessage(state, txId))["status"], "pending");
  EXPECT_EQ(state["chat"]["selectedId"], sent["conversationId"]);
  state = script.waitForState([&](const json& s) { return answered(s, txId); }, kWait);
  ASSERT_TRUE(answered(state, txId)) << state["chat"].dump();
  EXPECT_FALSE((*findMessage(state, txId))["answer"].get<std::string>().empty());

  // The conversation is on disk, sealed: neither question nor answer shows.
  std::string onDisk;
  // Any file whose name starts with store.db is appended, so side files next to the main store are
  // searched too. The sealed record prefix must appear, but the question text must not.
  for (const auto& entry : std::filesystem::directory_iterator(server.dataDir())) {
    if (entry.path().filename().string().starts_with("store.db")) onDisk += fileText(entry.path());
  }
  EXPECT_NE(onDisk.find("tavro.chats.v1."), std::string::npos);
  EXPECT_EQ(onDisk.find("block time of this network"), std::string::npos);

  // Closed and opened again: the conversation is read back from the store.
  script.call("chat.close");
  EXPECT_TRUE(script.call("engine.getState")["chat"].is_null());
  script.call("chat.open");
  state = script.waitForState([&](const json& s) { return chatReady(s) && answered(s, txId); }, kWait);
  ASSERT_TRUE(answered(state, txId)) << state["chat"].dump();

  // A continuation of that conversation.
  script.call("chat.select", {{"conversationId", sent["conversationId"]}});
  const json continued = script.call("chat.continue");
  EXPECT_EQ(continued["conversationId"], sent["conversationId"]);
  state = script.waitForState([&](const json& s) { return answered(s, continued["txId"]); }, kWait);
  ASSERT_TRUE(answered(state, continued["txId"])) << state["chat"].dump();
  // A continuation is recorded with a fixed question text and a contextUsed of 1.
  EXPECT_EQ((*findMessage(state, continued["txId"]))["question"], "Continue exactly where you stopped.");
  EXPECT_EQ((*findMessage(state, continued["txId"]))["contextUsed"], 1);

  // A German message gets a German answer.
  script.call("chat.newChat");
  const json german = script.call(
      "chat.send", {{"text", "Wie funktioniert das Netzwerk und warum ist die Gebühr für eine Nachricht so hoch?"}});
  state = script.waitForState([&](const json& s) { return answered(s, german["txId"]); }, kWait);
  ASSERT_TRUE(answered(state, german["txId"])) << state["chat"].dump();
  const std::string germanAnswer = (*findMessage(state, german["txId"]))["answer"];
  // Either of two German opening phrases passes.
  EXPECT_TRUE(germanAnswer.find("Hier ist eine kurze Antwort.") != std::string::npos ||
              germanAnswer.find("Gehen wir es Schritt für Schritt durch.") != std::string::npos)
      << germanAnswer;

  // Locked while a message is pending: the chat closes; after unlocking and
  // opening it again the answer arrives.
  const json pending = script.call("chat.send", {{"text", "One more question before I lock the wallet?"}});
  script.call("engine.lock");
  EXPECT_TRUE(script.call("engine.getState")["chat"].is_null());
  script.call("engine.open", {{"password", kPassword}});
  state = script.waitForState([](const json& s) { return s["synced"] == true && s["isOpen"] == true; }, kWait);
  script.call("chat.open");
  state = script.waitForState([&](const json& s) { return answered(s, pending["txId"]); }, kWait);
  EXPECT_TRUE(answered(state, pending["txId"])) << state["chat"].dump();
  script.call("chat.close");
}

}  // namespace
}  // namespace tavro::host
