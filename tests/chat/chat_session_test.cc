// The chat session against a fake engine and a fake explorer: a send seals
// the prompt to the tier's miners and stores the message pending and
// encrypted; polls open the miner's answer; a deleted conversation is no
// longer polled; a lock closes the chat.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "chat/answer_poll.h"
#include "chat/answer_text.h"
#include "chat/chat_session.h"
#include "chat/chat_store.h"
#include "chat/chat_worker.h"
#include "inference/hex_text.h"
#include "inference/sealed_envelope.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/keys.h"
#include "wire/wire_schema.h"

namespace tavro::chat {
namespace {

namespace asio = boost::asio;
using nlohmann::json;

// Fixed 64-hex-character keys: the chat key the engine hands out, and the miner key, whose x-only
// public key in hex is the escrow key every cohort entry of the fake explorer names.
const std::string kChatPrivateKey = std::string(62, '0') + "2a";
const sdk::PrivateKey kMiner(std::string(62, '0') + "3b");
const std::string kMinerKey = sdk::toHex(kMiner.xOnlyPublicKey());

// Stands in for the wallet engine: it reports a settable status, hands out the chat key, and for
// each submission keeps the sealed payload so tests can open it as the miner.
class FakeEngine final : public ChatEngine {
 public:
  ChatEngineStatus state{true, "acct", "testnet-10", "tavrotest:first", 7'000, 1'000'000'000};
  // When set, chatKey() throws it, and the session shows the text as keyError.
  std::optional<std::string> keyFailure;
  std::map<std::string, sdk::Bytes> payloads;  // txId → sealed payload
  int submissions = 0;
  std::function<void()> whileSubmitting;  // runs after sealing, before the id returns
  std::set<std::string> lost;              // transactions lost to a conflicting spend

  ChatEngineStatus status() const override { return state; }
  ChatIdentity chatKey() override {
    if (keyFailure) throw Error(*keyFailure);
    return {"tavrotest:chat", sdk::SecretString(kChatPrivateKey)};
  }
  // Each call counts up, offers one outpoint at index 1 to seal over, and returns a 64-character
  // txId for counts under 10: the first submission seals over "000…01" and returns "fff…f01". The
  // hook runs only after the payload is kept, so a close inside it happens with the request
  // already submitted.
  asio::awaitable<engine::SealedSubmission> submitSealedInference(engine::SealedInferenceRequest request) override {
    ++submissions;
    const std::string outpoint = std::string(63, '0') + std::to_string(submissions);
    std::vector<engine::SealOutpoint> outpoints(1);
    outpoints[0].transactionId = outpoint;
    outpoints[0].index = 1;
    const std::string payload = co_await request.seal(std::move(outpoints));
    const std::string txId = std::string(62, 'f') + "0" + std::to_string(submissions);
    payloads[txId] = inference::decodeHexOrThrow(payload);
    if (whileSubmitting) whileSubmitting();
    co_return engine::SealedSubmission{txId};
  }
  // The returned unsubscriber does nothing, so a listener stays in the list for the fake's
  // lifetime; emitChange() calls every listener added so far.
  std::function<void()> subscribe(std::function<void()> listener) override {
    listeners.push_back(std::move(listener));
    return [] {};
  }
  void emitChange() override {
    for (auto listener : listeners) listener();
  }
  std::string webOrigin() const override { return "https://explorer.test"; }
  std::set<std::string> lostTransactions() const override { return lost; }

  std::vector<std::function<void()>> listeners;
};

// Serves a fixed cohort of two tier-3 entries with the same escrow key, which the session counts
// as one miner; every lookup except info, providers and results throws.
class FakeExplorer final : public ChatExplorer {
 public:
  json providers = {{"cohort", {{{"tier", 3}, {"escrow_pubkey", kMinerKey}}, {{"tier", 3}, {"escrow_pubkey", kMinerKey}}}},
                    {"window", json::array()}};
  std::map<std::string, json> results;
  std::vector<std::string> polled;

  asio::awaitable<json> info() override { co_return json{{"network", "testnet-10"}}; }
  // These bodies have no co_await or co_return, so they are ordinary functions that throw as soon
  // as they are called, before any awaiting.
  asio::awaitable<json> market() override { throw Error("explorer 404 on /api/v1/market"); }
  asio::awaitable<json> balance(std::string) override { throw Error("no"); }
  asio::awaitable<json> inferencesServed(std::string) override { throw Error("no"); }
  asio::awaitable<json> transaction(std::string) override { throw Error("no"); }
  asio::awaitable<json> block(std::string) override { throw Error("no"); }
  asio::awaitable<json> aiProviders() override { co_return providers; }
  // Records each polled id in order and answers an empty object for an id with no result set,
  // which leaves that message pending.
  asio::awaitable<json> inferenceResult(std::string id) override {
    polled.push_back(id);
    auto it = results.find(id);
    co_return it == results.end() ? json::object() : it->second;
  }
};

// Saves come from the session's worker thread: while a session runs, the
// test reads the records through stored().
class MemoryStore final : public ChatRecordStore {
 public:
  std::map<std::string, std::string, std::less<>> records;
  bool failReads = false;  // like a database another connection holds or damaged
  std::optional<std::string> get(std::string_view key) override {
    std::lock_guard lock(mutex_);
    // The throw comes before the lookup, so even a missing key reads as an error rather than as no
    // record.
    if (failReads) throw Error("Could not read local storage.");
    auto it = records.find(key);
    return it == records.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void set(std::string_view key, std::string_view value) override {
    std::lock_guard lock(mutex_);
    records[std::string(key)] = value;
  }
  // Returns a copy taken under the lock, so the caller inspects a snapshot rather than the live
  // map the worker may still write.
  std::map<std::string, std::string, std::less<>> stored() {
    std::lock_guard lock(mutex_);
    return records;
  }

 private:
  std::mutex mutex_;
};

class ChatSessionTest : public ::testing::Test {
 protected:
  // The clock and timers are in the test's hands: nowMs returns the member now, and the
  // miner-refresh and poll intervals are an hour, so timed passes do not come round within a test
  // and the tests call pollPass() and refreshMiners() themselves.
  ChatSessionTest() {
    ChatSessionSetup setup;
    setup.engine = &engine;
    setup.store = &store;
    setup.executor = io.get_executor();
    setup.worker = worker.executor();
    // Whatever origin is asked for, the session gets the one shared fake, so tests can change its
    // providers and results after open.
    setup.makeExplorer = [this](const std::string&) { return explorer; };
    setup.nowMs = [this] { return now; };
    setup.minerRefresh = std::chrono::hours(1);
    setup.pollInterval = std::chrono::hours(1);
    setup.minerRetryWait = std::chrono::milliseconds(1);
    session = std::make_unique<ChatSession>(std::move(setup));
  }
  // The session goes first, before the io_context, worker, engine, explorer and store it holds
  // pointers and executors for.
  ~ChatSessionTest() override { session.reset(); }

  // Runs ready handlers for a moment (the worker posts its results back).
  void step() {
    // run_for() leaves the context stopped once it runs out of work, so it is restarted before
    // each slice.
    if (io.stopped()) io.restart();
    io.run_for(std::chrono::milliseconds(2));
  }
  // Runs handlers (and waits for the worker) until `done` holds; the bound
  // is generous because instrumented builds load and seal several times slower.
  void settle(const std::function<bool()>& done) {
    // Steps until the condition holds or 30 seconds pass; on a timeout the assertion prints the
    // whole snapshot.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) step();
    ASSERT_TRUE(done()) << session->snapshot().dump();
  }
  template <typename T>
  T run(asio::awaitable<T> operation) {
    // The coroutine runs on io and is stepped here until its future is ready; get() returns the
    // value or rethrows what the operation threw, which EXPECT_THROW and the try blocks rely on.
    auto future = asio::co_spawn(io, std::move(operation), asio::use_future);
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) step();
    return future.get();
  }
  void openLoaded() {
    session->open();
    // Open counts as done once history is loaded and tier 3 lists its one miner, the two cohort
    // entries sharing a key.
    settle([&] { return session->snapshot()["loaded"] == true && session->snapshot()["tiers"][3]["miners"] == 1; });
  }
  std::string answerFor(const std::string& txId, std::string_view text) {
    // Opening the sealed request as the miner yields the root key; the response is sealed with it
    // for this txId and the miner key, and the hex goes in the body of a sealed_responses entry.
    const inference::OpenedRequest opened = inference::openSealedRequest(engine.payloads.at(txId), kMiner);
    return sdk::toHex(inference::sealInferenceResponse(opened.rootKey.span(), txId, kMinerKey, text));
  }

  asio::io_context io;
  ChatWorker worker;
  FakeEngine engine;
  std::shared_ptr<FakeExplorer> explorer = std::make_shared<FakeExplorer>();
  MemoryStore store;
  // Starting clock in milliseconds; tests move it forward by hand to cross the session's time
  // limits.
  int64_t now = 1'700'000'000'000;
  std::unique_ptr<ChatSession> session;
};

TEST_F(ChatSessionTest, ASentMessageIsSealedToTheTiersMinerStoredEncryptedAndAnswered) {
  // Before open() the snapshot is null, as it is again after close().
  EXPECT_TRUE(session->snapshot().is_null());
  openLoaded();
  // The spaces around the text are trimmed from the stored question.
  const ChatSent sent = run(session->send("  What is the block time of this network?  "));
  json chat = session->snapshot();
  ASSERT_EQ(chat["conversations"].size(), 1u);
  const json message = chat["selected"]["messages"][0];
  EXPECT_EQ(chat["selectedId"], sent.conversationId);
  EXPECT_EQ(message["status"], "pending");
  EXPECT_EQ(message["question"], "What is the block time of this network?");
  // One recipient, because the tier's two cohort entries name the same miner.
  EXPECT_EQ(message["recipients"], 1);
  // The cost is a decimal string in tavi; the balance test below shows 230,000,000 tavi as 2.3
  // TVO.
  EXPECT_EQ(message["costTavi"], "230000000");
  // Neither the chat private key nor any seed member reaches the snapshot sent to the page.
  EXPECT_EQ(chat.dump().find(kChatPrivateKey), std::string::npos);
  EXPECT_EQ(chat.dump().find("seed"), std::string::npos) << "no seed crosses to the page";

  // The miner can read the prompt; the store cannot be read without the key.
  const inference::OpenedRequest opened = inference::openSealedRequest(engine.payloads.at(sent.txId), kMiner);
  const std::string prompt(opened.prompt.begin(), opened.prompt.end());
  EXPECT_NE(prompt.find("What is the block time of this network?"), std::string::npos);
  // The save runs on the worker, so the test waits for a record before checking that it holds no
  // plaintext.
  settle([&] { return !store.stored().empty(); });
  EXPECT_EQ(store.records.begin()->second.find("block time"), std::string::npos);

  // The answer is put on the fake explorer and the clock is moved 5,000 ms before a poll picks it
  // up.
  explorer->results[sent.txId] = {{"sealed_responses", {{{"responder_pubkey", kMinerKey},
                                                         {"body", answerFor(sent.txId, "About one second, paid in T-V-O.")}}}}};
  now += 5'000;
  run(session->pollPass());
  const json answered = session->snapshot()["selected"]["messages"][0];
  EXPECT_EQ(answered["status"], "answered");
  // Pending and answered, the snapshot has the shape the page's types say.
  EXPECT_EQ(host::WireSchema::get().check("ChatState", chat), std::vector<std::string>{});
  EXPECT_EQ(host::WireSchema::get().check("ChatState", session->snapshot()), std::vector<std::string>{});
  // The shown answer has "T-V-O" turned into "TVO".
  EXPECT_EQ(answered["answer"], "About one second, paid in TVO.");
  EXPECT_EQ(answered["responder"], kMinerKey);

  // Closing forgets the list; opening again reads it back from the store.
  session->close();
  EXPECT_TRUE(session->snapshot().is_null());
  openLoaded();
  EXPECT_EQ(session->snapshot()["selected"]["messages"][0]["status"], "answered");
}

TEST_F(ChatSessionTest, RefusalsAndFailuresLandInTheErrorLine) {
  // A balance equal to the cost of one message, 230,000,000 tavi, is refused, so sending needs
  // more than the cost.
  engine.state.matureTavi = 230'000'000;
  openLoaded();
  // The refusal both throws from send() and sets errorLine.
  EXPECT_THROW(run(session->send("hello")), Error);
  EXPECT_EQ(session->snapshot()["errorLine"], "Balance too low: a message costs 2.3 TVO.");

  // The fresh list is empty: the cohort cached at open serves for under 5 minutes.
  engine.state.matureTavi = 1'000'000'000;
  explorer->providers = {{"cohort", json::array()}, {"window", json::array()}};
  // 240,000 ms is four minutes, under the five in the comment above, so this send still finds the
  // cached miner and is submitted.
  now += 240'000;
  run(session->send("hello"));
  // Only this send reached the engine; the refused one submitted nothing.
  EXPECT_EQ(engine.submissions, 1);
  // That send showed the empty list: the tier has no miner now.
  const std::string noMiner = "No miner is serving Qwen3.8-27B right now. Pick another model or try again in a moment.";
  // The send also fetched the emptied list, so tier 3 now counts no miner.
  EXPECT_EQ(session->snapshot()["tiers"][3]["miners"], 0);
  try {
    run(session->send("hello again"));
    ADD_FAILURE() << "sent without a miner";
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), noMiner);
  }
  EXPECT_EQ(session->snapshot()["errorLine"], noMiner);
  EXPECT_EQ(session->snapshot()["sending"], false);
  // The no-miner refusal clears sending and submits nothing.
  EXPECT_EQ(engine.submissions, 1);

  // Starting a new chat clears the error line.
  session->newChat();
  EXPECT_TRUE(session->snapshot()["errorLine"].is_null());
}

TEST_F(ChatSessionTest, AKeyFailureShowsAndLeavesTheChatWithoutHistory) {
  engine.keyFailure = "No recovery phrase is stored for this wallet.";
  // open() sets keyError at once, with no settle(): no address is shown and loaded stays false.
  session->open();
  const json chat = session->snapshot();
  EXPECT_EQ(chat["keyError"], "No recovery phrase is stored for this wallet.");
  EXPECT_TRUE(chat["address"].is_null());
  EXPECT_EQ(chat["loaded"], false);
}

TEST_F(ChatSessionTest, ADeletedConversationIsNoLongerPolled) {
  openLoaded();
  const ChatSent first = run(session->send("first question"));
  session->newChat();
  const ChatSent second = run(session->send("second question"));
  explorer->polled.clear();
  // Each conversation holds one pending message, so a poll pass asks the explorer for two results.
  run(session->pollPass());
  EXPECT_EQ(explorer->polled.size(), 2u);

  session->deleteConversation(first.conversationId);
  explorer->polled.clear();
  // After the delete, only the remaining conversation's request is polled, and one conversation is
  // listed.
  run(session->pollPass());
  EXPECT_EQ(explorer->polled, std::vector<std::string>{second.txId});
  EXPECT_EQ(session->snapshot()["conversations"].size(), 1u);
}

TEST_F(ChatSessionTest, AMessageWithoutAResponseFailsFifteenMinutesAfterItWasSent) {
  openLoaded();
  run(session->send("anyone there?"));
  // 900,001 ms is one past fifteen minutes (900,000 ms), so the first poll after it fails the
  // unanswered message.
  now += 900'001;
  run(session->pollPass());
  const json message = session->snapshot()["selected"]["messages"][0];
  EXPECT_EQ(message["status"], "failed");
  EXPECT_EQ(message["error"], "No miner answered in time.");
}

// Once the wallet finds a request lost to a conflicting spend, its message
// stops waiting at the next poll; the others wait on.
TEST_F(ChatSessionTest, AMessageWhoseRequestLostToAConflictFailsAtTheNextPoll) {
  openLoaded();
  // Both messages go to the same conversation, since no newChat() comes between them.
  const ChatSent lostOne = run(session->send("first question"));
  const ChatSent standing = run(session->send("second question"));
  // Only the first request is reported lost; the poll fails that message with kRequestNotConfirmed
  // and leaves the other pending under its own txId.
  engine.lost = {lostOne.txId};
  now += 5'000;
  run(session->pollPass());
  const json messages = session->snapshot()["selected"]["messages"];
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["status"], "failed");
  EXPECT_EQ(messages[0]["error"], kRequestNotConfirmed);
  EXPECT_EQ(messages[1]["status"], "pending");
  EXPECT_EQ(messages[1]["id"], standing.txId);
}

TEST_F(ChatSessionTest, ARequestPaidWhileTheChatClosesIsStillStored) {
  openLoaded();
  // The hook closes the session after sealing and before the txId returns; send() still completes,
  // and the stored record afterwards holds the message as pending under that txId.
  engine.whileSubmitting = [&] { session->close(); };
  const ChatSent sent = run(session->send("closing while this goes out"));
  EXPECT_TRUE(session->snapshot().is_null());
  engine.whileSubmitting = nullptr;
  settle([&] { return !store.stored().empty(); });
  openLoaded();
  ASSERT_EQ(session->conversations().size(), 1u);
  EXPECT_EQ(session->conversations()[0].messages[0].id, sent.txId);
  EXPECT_EQ(session->conversations()[0].messages[0].status, "pending");
}

TEST_F(ChatSessionTest, TheTierFollowsTheMinersUntilPickedAndALockClosesTheChat) {
  // With miners in tiers 3 and 4 and no tier picked, the tier chosen at open follows them to 4.
  explorer->providers["cohort"].push_back({{"tier", 4}, {"escrow_pubkey", kMinerKey}});
  session->open();
  settle([&] { return session->snapshot()["tier"] == 4; });
  // Picking tier 1 sets tierPicked, and a miner refresh leaves the pick alone.
  session->setTier(1);
  run(session->refreshMiners());
  EXPECT_EQ(session->snapshot()["tier"], 1);
  EXPECT_EQ(session->snapshot()["tierPicked"], true);
  // Tier 5 is refused with an Error.
  EXPECT_THROW(session->setTier(5), Error);

  // Closing the engine's status and emitting a change reaches the session through its subscription
  // and closes it, so its snapshot turns null.
  engine.state.open = false;
  engine.emitChange();
  settle([&] { return session->snapshot().is_null(); });
}

// A history record that cannot be opened is kept byte for byte under a key
// that says so, and the new list is written beside it, never over it.
TEST_F(ChatSessionTest, UnreadableHistoryIsKeptAsideAndNeverOverwritten) {
  const std::string key = chatStoreKey("tavrotest:chat");
  const ChatList ours{{"c1", "Earlier", 1, 2, {}}};
  const std::string good = sealChatList(ours, kChatPrivateKey);
  std::string flipped = good;
  // `"data":"` is 8 characters, so +12 is the fifth character of the base64 data; flipping its low
  // bit changes that one character.
  flipped[good.find("\"data\":\"") + 12] ^= 0x01;
  struct Case {
    const char* name;
    std::string record;
  } cases[] = {
      {"one flipped byte", flipped},
      {"truncated JSON", good.substr(0, good.size() / 2)},
      {"another wallet's record", sealChatList(ours, std::string(62, '0') + "4c")},
      {"not a record at all", "[1, 2, 3]"},
  };
  for (const Case& c : cases) {
    session->close();
    // Each case starts from a store holding only the bad record, so records set aside in an
    // earlier case are gone.
    store.records = {{key, c.record}};
    openLoaded();
    EXPECT_EQ(session->snapshot()["historyNotice"],
              "The earlier chat history could not be read. It was kept unchanged, and a new history was started.")
        << c.name;
    EXPECT_TRUE(session->snapshot()["conversations"].empty()) << c.name;
    // A send makes the session save its new list.
    run(session->send("hello"));
    // The new history's first save may hold no conversation yet.
    settle([&] {
      const auto list = tryOpenChatRecord(store.stored()[key], kChatPrivateKey);
      return list && list->size() == 1;
    });

    std::vector<std::string> aside;
    // Set-aside copies sit under the main key plus ".unreadable."; exactly one must exist, and it
    // must hold the bad record unchanged.
    for (const auto& [name, value] : store.records) {
      if (name.starts_with(key + ".unreadable.")) aside.push_back(value);
    }
    EXPECT_EQ(aside, std::vector<std::string>{c.record}) << c.name;
    // The main key now holds the new one-conversation list.
    EXPECT_EQ(tryOpenChatRecord(store.records[key], kChatPrivateKey)->size(), 1u) << c.name;
  }
}

TEST_F(ChatSessionTest, AStoreThatCannotBeReadIsNeitherSetAsideNorOverwritten) {
  const std::string key = chatStoreKey("tavrotest:chat");
  store.records[key] = sealChatList({{"c1", "Earlier", 1, 2, {}}}, kChatPrivateKey);
  const auto before = store.records;
  // A good record exists, but every read throws, unlike an unreadable record, which reads but
  // cannot be opened.
  store.failReads = true;
  session->open();
  settle([&] { return session->snapshot()["errorLine"].is_string(); });
  EXPECT_EQ(session->snapshot()["loaded"], false);
  // A failed read gives no history notice, since nothing was set aside.
  EXPECT_TRUE(session->snapshot()["historyNotice"].is_null());
  session->newChat();
  // Twenty steps give the worker time to save if newChat() started one; the records must stay
  // exactly as before.
  for (int i = 0; i < 20; ++i) step();
  EXPECT_EQ(store.records, before);

  // Readable again: the next open finds the history as it was.
  store.failReads = false;
  session->close();
  openLoaded();
  EXPECT_EQ(session->snapshot()["conversations"][0]["title"], "Earlier");
}

TEST_F(ChatSessionTest, APushCarriesTheLatestConversationsAndTheSelectedOnesMessagesOnly) {
  // 1,000 kept conversations of a question and a 2 KB answer each, titles
  // as long as titles get.
  ChatList list;
  for (int c = 0; c < 1'000; ++c) {
    ChatMessage message;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016x", static_cast<unsigned>(c));
    // Ids are 64 characters: 48 'c's and the 16 hex digits of c.
    message.id = std::string(48, 'c') + hex;
    message.question = "Question number " + std::to_string(c);
    message.status = kStatusAnswered;
    message.answer = std::string(2 * 1024, 'a');
    // createdAt is c and updatedAt is 1,000 + c, so conversation 999 (hex 3e7) is the most
    // recently updated; titles start from a text of over 60 characters that conversationTitle
    // cuts.
    list.push_back({hex, conversationTitle(std::string(60, 'T') + std::to_string(c)), c, 1'000 + c, {message}});
  }
  // Written straight to the store, so open() loads the thousand conversations as history.
  saveChats(store, "tavrotest:chat", kChatPrivateKey, list);
  openLoaded();

  json chat = session->snapshot();
  EXPECT_EQ(chat["conversationCount"], 1'000);
  // Only one page of summaries is listed, without messages, which keeps the whole push under 64
  // KiB.
  ASSERT_EQ(chat["conversations"].size(), kConversationsPerPage);
  EXPECT_EQ(chat["conversations"][0]["id"], "00000000000003e7") << "the most recently updated first";
  EXPECT_FALSE(chat["conversations"][0].contains("messages"));
  const json push = {{"event", "state"}, {"state", {{"chat", chat}}}};
  EXPECT_LT(push.dump().size(), 64u * 1024);
  // The selected conversation, the first listed, carries its one message.
  EXPECT_EQ(chat["selected"]["id"], chat["selectedId"]);
  ASSERT_EQ(chat["selected"]["messages"].size(), 1u);

  session->showMoreConversations();
  EXPECT_EQ(session->snapshot()["conversations"].size(), 2 * kConversationsPerPage);
  // Two pages end at hex 320, conversation 800: 999 down to 800 is 200 entries, so a page here
  // holds 100.
  EXPECT_EQ(session->snapshot()["conversations"].back()["id"], "0000000000000320");

  // A conversation not listed can still be shown.
  session->select("0000000000000007");
  chat = session->snapshot();
  EXPECT_EQ(chat["selected"]["id"], "0000000000000007");
  EXPECT_EQ(chat["selected"]["messages"][0]["question"], "Question number 7");
  // A new chat leaves nothing selected.
  session->newChat();
  EXPECT_TRUE(session->snapshot()["selected"].is_null());
}

TEST_F(ChatSessionTest, AnAnswerTooLongToKeepIsStoredCut) {
  openLoaded();
  const ChatSent sent = run(session->send("say a lot"));
  const std::string flood(8 * 1024 * 1024, 'w');
  explorer->results[sent.txId] = {{"sealed_responses", {{{"responder_pubkey", kMinerKey},
                                                         {"body", answerFor(sent.txId, flood)}}}}};
  now += 5'000;
  run(session->pollPass());
  const json message = session->snapshot()["selected"]["messages"][0];
  EXPECT_EQ(message["status"], "answered");
  const std::string shown = message["answer"];
  // The shown answer, cut note included, fits within kMaxAnswerBytes.
  EXPECT_LE(shown.size(), kMaxAnswerBytes);
  EXPECT_TRUE(shown.ends_with(kAnswerCutNote));
  EXPECT_EQ(*session->conversations()[0].messages[0].answer, shown) << "the list as kept is cut too";
}

// Sending and continuing take one path; a continuation carries the fixed
// text into the selected conversation and is not held to the balance.
TEST_F(ChatSessionTest, AContinuationGoesOnInTheSelectedConversationWithoutTheBalanceCheck) {
  openLoaded();
  const ChatSent first = run(session->send("Tell me a long story about blocks."));
  explorer->results[first.txId] = {{"sealed_responses", {{{"responder_pubkey", kMinerKey},
                                                           {"body", answerFor(first.txId, "Once upon a block")}}}}};
  now += 5'000;
  run(session->pollPass());
  // After the first answer arrives, the balance drops to exactly the cost, so an ordinary send is
  // refused.
  engine.state.matureTavi = 230'000'000;
  EXPECT_THROW(run(session->send("and then?")), Error);
  EXPECT_EQ(session->snapshot()["errorLine"], "Balance too low: a message costs 2.3 TVO.");

  // The continuation is sent anyway, into the same conversation, and it clears the error line.
  const ChatSent more = run(session->sendContinuation());
  EXPECT_EQ(more.conversationId, first.conversationId);
  const json chat = session->snapshot();
  EXPECT_TRUE(chat["errorLine"].is_null());
  const json messages = chat["selected"]["messages"];
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1]["id"], more.txId);
  EXPECT_EQ(messages[1]["question"], kContinuationMessage);
  // contextUsed 1: the earlier exchange went into the prompt, as the prompt checks below show.
  EXPECT_EQ(messages[1]["contextUsed"], 1);
  const inference::OpenedRequest opened = inference::openSealedRequest(engine.payloads.at(more.txId), kMiner);
  const std::string prompt(opened.prompt.begin(), opened.prompt.end());
  EXPECT_NE(prompt.find(kContinuationMessage), std::string::npos);
  EXPECT_NE(prompt.find("Once upon a block"), std::string::npos) << "the conversation so far goes with it";
}

}  // namespace
}  // namespace tavro::chat

