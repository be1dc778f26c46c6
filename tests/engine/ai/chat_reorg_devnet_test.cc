// The chat on a live tavro-devnet when the request of a message loses to a
// conflicting spend: the message stops waiting and says it was not
// confirmed once the wallet knows, long before the answer time-out, and the
// balance is the node's.
#include <gtest/gtest.h>

#include "chat/answer_poll.h"
#include "chat/chat_engine.h"
#include "chat/chat_explorer.h"
#include "chat/chat_session.h"
#include "chat/chat_worker.h"
#include "engine/send_test_support.h"
#include "engine/services/http_client.h"

namespace tavro::engine::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class MemoryChatStore final : public chat::ChatRecordStore {
 public:
  std::optional<std::string> get(std::string_view key) override {
    auto it = records_.find(key);
    return it == records_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void set(std::string_view key, std::string_view value) override { records_[std::string(key)] = value; }

 private:
  std::map<std::string, std::string, std::less<>> records_;
};

int64_t wallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

const json* firstMessage(const json& chat) {
  if (!chat.is_object() || !chat["selected"].is_object() || chat["selected"]["messages"].empty()) return nullptr;
  return &chat["selected"]["messages"][0];
}

TEST(ChatThroughReorg, AMessageWhoseRequestLostToAConflictIsNotConfirmed) {
  DevnetWallet wallet({"--block-ms", "0"});
  wallet.fund(2, 5 * kTvo);
  wallet.mine(30);  // miners of every tier pay a block
  ASSERT_TRUE(wallet.pump([&] { return wallet.state().balance.mature == 10 * kTvo; }, 30s));

  chat::WalletChatEngine adapter(wallet.engine());
  MemoryChatStore store;
  chat::ChatWorker worker;
  chat::ChatSession session(chat::ChatSessionSetup{
      .engine = &adapter,
      .store = &store,
      .executor = wallet.engine().executor(),
      .worker = worker.executor(),
      .makeExplorer = [](const std::string& origin) -> std::shared_ptr<chat::ChatExplorer> {
        return std::make_shared<chat::HttpChatExplorer>(httpGet, origin);
      },
      .relayGet = httpGet,
      .nowMs = wallClockMs,
      .pollInterval = 200ms});
  session.open();
  session.setWebMode(chat::WebMode::Off);
  ASSERT_TRUE(wallet.pump(
      [&] {
        const json chat = session.snapshot();
        return chat["loaded"] == true && chat["tiers"][chat["tier"].get<size_t>()]["miners"].get<int>() > 0;
      },
      30s))
      << session.snapshot().dump();

  const chat::ChatSent sent = wallet.run(session.send("Name three lakes."));
  wallet.mine(1);  // the miners answer 0.3 s or more after this block
  wallet.reorg(1, sent.txId);
  wallet.mine(1);

  ASSERT_TRUE(wallet.pump([&] { return (*firstMessage(session.snapshot()))["status"] != "pending"; }, 60s));
  const json message = *firstMessage(session.snapshot());
  EXPECT_EQ(message["id"], sent.txId);
  EXPECT_EQ(message["status"], "failed");
  EXPECT_EQ(message["error"], chat::kRequestNotConfirmed);
  EXPECT_TRUE(adapter.lostTransactions().count(sent.txId));

  // Nothing of the request was paid: the coin came back less the conflicting
  // spend's fee, and the wallet counts what the node holds.
  const sdk::Tavi node = wallet.balanceOf(wallet.address());
  EXPECT_EQ(node, 10 * kTvo - TAVRO_MIN_FEE);
  EXPECT_TRUE(wallet.pump([&] { return wallet.state().balance.mature + wallet.state().balance.pending == node; }, 30s));
  // The session's loops see the close and end before it goes: the wallet
  // runs the loop again when it locks on its way out.
  session.close();
  wallet.pump([] { return false; }, 1s);
}

}  // namespace
}  // namespace tavro::engine::testing
