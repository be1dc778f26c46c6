// The chat's heaviest steps on the event thread: assembling a prompt from a
// 200-exchange conversation and a 60 KB message (compression included), the
// time-sensitive phrase check on a 1,500-character message, and sealing and
// opening the store of 1,000 conversations.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "chat/chat_prompt.h"
#include "chat/chat_session.h"
#include "chat/chat_worker.h"
#include "sdk/error.h"
#include "chat/chat_store.h"
#include "chat/web_search_decision.h"
#include "inference/sealed_budget.h"

namespace {

using namespace tavro::chat;

// Text of ordinary words, which compresses like prose does.
std::string prose(size_t bytes, unsigned seed) {
  // A fixed word table drawn from by a seeded generator, so a given (bytes, seed) pair yields the
  // same text on every run and benchmarks compare like with like.
  static const char* kWords[] = {"network", "miner", "answer", "the", "block", "of", "question", "model", "tier",
                                 "and", "coins", "wallet", "a", "private", "request", "time", "history", "to",
                                 "fast", "reward", "which", "escrow", "is", "sealed", "every", "second"};
  // std::mt19937's sequence for a seed is fixed by the standard, so the text does not change
  // between platforms or builds.
  std::mt19937 rng(seed);
  std::string out;
  while (out.size() < bytes) {
    out += kWords[rng() % std::size(kWords)];
    // About one word in twelve is followed by ". " instead of a space, which gives the text
    // sentence breaks.
    out += rng() % 12 == 0 ? ". " : " ";
  }
  // The loop overshoots by up to one word and its separator; resize cuts back to exactly `bytes`,
  // possibly mid-word, e.g. "network miner " (14 bytes) cut to 10 gives "network mi".
  out.resize(bytes);
  return out;
}

// Materials that offer nothing: no facts and no web search, with empty blocks if asked. This keeps
// the measured time on history assembly and compression.
class NoMaterials : public PromptMaterials {
 public:
  bool wantsFacts(std::string_view, const Exchange*) override { return false; }
  boost::asio::awaitable<std::string> factsBlock(std::string, size_t) override { co_return std::string(); }
  bool wantsWebSearch() override { return false; }
  boost::asio::awaitable<WebBlock> webBlock(size_t) override { co_return WebBlock{}; }
};

// Times the whole prompt build: about 560 KB of history in 200 exchanges plus a 60 KB message,
// with compression and sealing, and with no facts or web results to await.
void BM_BuildChatPrompt200Exchanges60KBMessage(benchmark::State& state) {
  ChatPromptRequest request;
  request.message = prose(60'000, 1);
  // Each exchange gets a 300-byte and a 2,500-byte part. Seeds 10+i run 10..209 and 1,000+i run
  // 1,000..1,199, so no two parts share a seed, and none shares seed 1 with the message.
  for (unsigned i = 0; i < 200; ++i) request.exchanges.push_back({prose(300, 10 + i), prose(2'500, 1'000 + i)});
  request.tier = 3;
  // The envelope limit comes from the same tier 3 as request.tier; the label's exchange count
  // shows how many of the 200 went into the result.
  request.envelopeLimit = tavro::inference::maxSealedPromptBytes(3);
  request.now = std::chrono::system_clock::now();
  NoMaterials materials;
  size_t compressedBytes = 0, used = 0;
  for (auto _ : state) {
    // A fresh io_context each iteration. Once run() returns it is out of work and stopped, and
    // reusing it would need restart(). Its setup is inside the timed part.
    boost::asio::io_context io;
    // use_future lets result.get() read the prompt after io.run() has driven the coroutine to its
    // end; an exception from buildChatPrompt is rethrown by get().
    auto result = boost::asio::co_spawn(io, buildChatPrompt(request, materials), boost::asio::use_future);
    io.run();
    ChatPrompt prompt = result.get();
    // Only the last iteration's sizes survive the loop; they feed the label.
    compressedBytes = prompt.sealed.size();
    used = prompt.exchangesUsed;
    benchmark::DoNotOptimize(prompt);
  }
  state.SetLabel("sealed " + std::to_string(compressedBytes) + " B, " + std::to_string(used) + " exchanges");
}
BENCHMARK(BM_BuildChatPrompt200Exchanges60KBMessage)->Unit(benchmark::kMillisecond);

void BM_TimeSensitiveCheck1500Characters(benchmark::State& state) {
  // No phrase matches, so every pattern is tried at every position.
  const std::string message = state.range(0) == 0 ? prose(1'500, 7) : [] {
    std::string text;
    while (text.size() < 1'500 * 2) text += "Спасибо за ответ, это очень полезно для меня ";
    return text;
  }();
  // Called once before the timed loop with its result ignored, so any work done on first use is
  // not counted in the iterations.
  hasTimeSensitivePhrase("warm up the compiled tables");
  bool found = false;
  for (auto _ : state) {
    // The timed call is needsWebSearch on the chosen message.
    found = needsWebSearch(message);
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(state.range(0) == 0 ? "latin text" : "cyrillic text");
}
BENCHMARK(BM_TimeSensitiveCheck1500Characters)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// In-memory record store backed by a std::map keyed by record key. The save-and-load benchmark
// reads its first entry to size the label.
class MemoryRecords : public ChatRecordStore {
 public:
  std::optional<std::string> get(std::string_view key) override { return records[std::string(key)]; }
  void set(std::string_view key, std::string_view value) override { records[std::string(key)] = value; }
  std::map<std::string, std::string> records;
};

// 1,000 conversations of 3 answered messages each: 3,000 messages, each with a 200-byte question
// and a 1,500-byte answer. That is about 5.1 MB of text before sealing.
ChatList thousandConversations() {
  ChatList list;
  for (unsigned c = 0; c < 1'000; ++c) {
    // Timestamps and the 16-character first field are the same for every conversation, so
    // conversations differ only in their generated text.
    ChatConversation conversation{"0123456789abcdef", prose(42, c), 1'768'000'000'000, 1'768'000'500'000, {}};
    for (unsigned m = 0; m < 3; ++m) {
      ChatMessage message;
      // Fixed-length fill for id and seed gives every message fields of the same size, 64 and 72
      // characters.
      message.id = std::string(64, 'a');
      message.question = prose(200, c * 7 + m);
      message.model = "qwen3.8-27b";
      message.maxTokens = 2'048;
      message.costTavi = 230'000'000;
      message.sentAt = 1'768'000'000'000;
      message.seedHex = std::string(72, 'b');
      message.recipients = 5;
      message.status = kStatusAnswered;
      message.answer = prose(1'500, c * 11 + m);
      message.answeredAt = 1'768'000'004'000;
      conversation.messages.push_back(std::move(message));
    }
    list.push_back(std::move(conversation));
  }
  return list;
}

// Shared by every seal and open below, so a record sealed with kKey in one step is opened with the
// same key in the next.
const std::string kAddress = "tavro:q" + std::string(60, 'q');
const std::string kKey = std::string(62, '1') + "2a";

// The whole round trip as one operation.
void BM_SaveAndLoadChats1000Conversations(benchmark::State& state) {
  // The list is built once outside the loop; only saveChats and loadChats are timed.
  const ChatList list = thousandConversations();
  MemoryRecords store;
  for (auto _ : state) {
    saveChats(store, kAddress, kKey, list);
    benchmark::DoNotOptimize(loadChats(store, kAddress, kKey));
  }
  // Label from the map's first entry in key order; integer division rounds down to whole KiB.
  state.SetLabel("record " + std::to_string(store.records.begin()->second.size() / 1024) + " KiB");
}
BENCHMARK(BM_SaveAndLoadChats1000Conversations)->Unit(benchmark::kMillisecond);

// The parts the session runs on its worker pool.
void BM_SealChatList1000Conversations(benchmark::State& state) {
  const ChatList list = thousandConversations();
  // Sealing alone, with no store.
  for (auto _ : state) benchmark::DoNotOptimize(sealChatList(list, kKey));
}
BENCHMARK(BM_SealChatList1000Conversations)->Unit(benchmark::kMillisecond);

void BM_OpenChatRecord1000Conversations(benchmark::State& state) {
  // Sealed once before the loop, so each iteration only opens the record.
  const std::string record = sealChatList(thousandConversations(), kKey);
  for (auto _ : state) benchmark::DoNotOptimize(openChatRecord(record, kKey));
}
BENCHMARK(BM_OpenChatRecord1000Conversations)->Unit(benchmark::kMillisecond);

// What stays on the event thread: writing and reading the sealed record in
// the wallet's SQLite store.
void BM_StoreRecord1000ConversationsInKeyValueStore(benchmark::State& state) {
  // The process id in the folder name keeps two runs of this binary on one machine from sharing a
  // database file.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tavro-bench-chat-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    tavro::engine::KeyValueStore kv(folder / "store.db");
    KeyValueChatRecordStore store(kv);
    const std::string record = sealChatList(thousandConversations(), kKey);
    for (auto _ : state) {
      // chatStoreKey is recomputed each iteration, inside the timed part, alongside the write and
      // read.
      store.set(chatStoreKey(kAddress), record);
      benchmark::DoNotOptimize(store.get(chatStoreKey(kAddress)));
    }
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StoreRecord1000ConversationsInKeyValueStore)->Unit(benchmark::kMillisecond);

}  // namespace

// The session's snapshot with the store of 1,000 conversations loaded, as
// every state push takes it: rebuilt after a change of the list (arg 1), or
// kept from the last one (arg 0: the engine's own changes, the poll tick).
// The counter push_bytes is the chat's part of a push.
class SnapshotEngine final : public ChatEngine {
 public:
  // The engine answers with fixed values or does nothing. Nothing the session does can reach a
  // wallet or node.
  ChatEngineStatus status() const override { return {true, "acct", "testnet-10", "tavrotest:a", 7'000, 0}; }
  ChatIdentity chatKey() override { return {kAddress, tavro::sdk::SecretString(kKey)}; }
  boost::asio::awaitable<tavro::engine::SealedSubmission> submitSealedInference(
      tavro::engine::SealedInferenceRequest) override {
    // Submitting throws, so any attempt to send a question during the run fails at once.
    throw tavro::Error("not in this benchmark");
  }
  // The listener is ignored and a no-op is returned, so the engine never signals the session.
  std::function<void()> subscribe(std::function<void()>) override { return [] {}; }
  void emitChange() override {}
  std::string webOrigin() const override { return "https://explorer.test"; }
  std::set<std::string> lostTransactions() const override { return {}; }
};

// Every explorer call throws, so nothing the session asks of the explorer reaches a network.
class NoExplorer final : public ChatExplorer {
 public:
  using Json = boost::asio::awaitable<nlohmann::json>;
  Json info() override { throw tavro::Error("offline"); }
  Json market() override { throw tavro::Error("offline"); }
  Json balance(std::string) override { throw tavro::Error("offline"); }
  Json inferencesServed(std::string) override { throw tavro::Error("offline"); }
  Json transaction(std::string) override { throw tavro::Error("offline"); }
  Json block(std::string) override { throw tavro::Error("offline"); }
  Json aiProviders() override { throw tavro::Error("offline"); }
  Json inferenceResult(std::string) override { throw tavro::Error("offline"); }
};

void BM_ChatSnapshot1000Conversations(benchmark::State& state) {
  MemoryRecords store;
  // Saved before the session exists, so open() finds 1,000 conversations under kAddress and kKey.
  saveChats(store, kAddress, kKey, thousandConversations());
  boost::asio::io_context io;
  ChatWorker worker;
  SnapshotEngine engine;
  ChatSessionSetup setup;
  setup.engine = &engine;
  setup.store = &store;
  setup.executor = io.get_executor();
  setup.worker = worker.executor();
  // Each session request for an explorer gets a new offline one.
  setup.makeExplorer = [](const std::string&) { return std::make_shared<NoExplorer>(); };
  // A fixed clock, so anything the snapshot derives from the time is the same on every call.
  setup.nowMs = [] { return int64_t{1'768'000'010'000}; };
  ChatSession session(std::move(setup));
  // The list arrives asynchronously; io is run in 5 ms slices until conversations() is non-empty.
  // With an empty store this wait would not end.
  session.open();
  while (session.conversations().empty()) io.run_for(std::chrono::milliseconds(5));
  for (auto _ : state) {
    if (state.range(0) == 1) {
      // Reading the list again is a change of the list.
      state.PauseTiming();
      // Close and reopen outside the timed part, so arg 1 times only the first snapshot after a
      // reload.
      session.close();
      session.open();
      while (session.conversations().empty()) io.run_for(std::chrono::milliseconds(5));
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(session.snapshot());
  }
  // The dumped JSON size of one more snapshot taken after the loop.
  state.counters["push_bytes"] = static_cast<double>(session.snapshot().dump().size());
  session.close();
}
BENCHMARK(BM_ChatSnapshot1000Conversations)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
