/*
 * Exercises the host bridge end to end on a real engine runtime built in a throwaway folder: raw
 * message text goes into handleMessage with a window label, and the JSON answer comes back through
 * a reply callback. The fixture's call helpers block on a promise for the first reply, and
 * onEngine runs a task on the engine thread so a test can change engine state and emit. The cases
 * cover refusal of bad input, the engine start sequence, window grants for host commands, single
 * answers from host handlers, and state pushes to watchers collected by PushLog.
 */
#include "engine/support/engine_error.h"
#include "engine/support/messages.h"
#include "host/core/bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <random>

#include "host/core/permissions.h"
#include "sdk/error.h"
#include "engine/engine_test_peer.h"

namespace tavro::host {
namespace {

using nlohmann::json;

// Holds a random path under the system temp folder; the constructor creates nothing on disk, and
// the destructor removes whatever is there, ignoring errors so a folder never created is fine.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("tavro-bridge-test-" + std::to_string(random()));
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A bridge on a real engine runtime (real SDK wallet, empty data folder).
class BridgeTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, dir then runtime then bridge, so the path exists
  // before options reads it and the runtime exists before the bridge takes it.
  BridgeTest() : runtime(options(dir)), bridge(runtime) {}

  static engine::EngineRuntimeOptions options(const TempDir& dir) {
    engine::EngineRuntimeOptions o;
    o.dataDir = dir.path();
    o.dependencies.log = [](engine::LogLevel, const std::string&) {};
    return o;
  }

  json call(const char* text) { return call(std::string(text)); }
  // Sends one message and blocks until its answer; only the first reply fulfils the promise,
  // because a second set_value on one promise would throw, so any later reply is counted and
  // dropped.
  json call(const std::string& text, const std::string& window = "main") {
    std::promise<std::string> answer;
    int replies = 0;
    bridge.handleMessage(window, text, [&](std::string reply) {
      if (++replies == 1) answer.set_value(std::move(reply));
    });
    json parsed = json::parse(answer.get_future().get());
    return parsed;
  }
  json call(const json& request, const std::string& window = "main") { return call(request.dump(), window); }

  // Runs `task` on the engine thread and waits for it.
  void onEngine(std::function<void(engine::WalletEngine&)> task) {
    // The lambda captures task and done by reference, which holds because this call blocks on the
    // future until the engine thread has run the task.
    std::promise<void> done;
    runtime.post([&] {
      task(runtime.engine());
      done.set_value();
    });
    done.get_future().get();
  }

  TempDir dir;
  engine::EngineRuntime runtime;
  Bridge bridge;
};

// Shape of every refusal: the request id (null where none could be read), ok false, the message,
// and a kind that defaults to invalid_input.
json errorAnswer(json id, const std::string& message, const std::string& kind = "invalid_input") {
  return {{"id", id}, {"ok", false}, {"error", message}, {"kind", kind}};
}

TEST_F(BridgeTest, UntrustedInputGetsAnErrorAnswer) {
  // The cases follow the order of checks: parse, then id, then command, then lookup, then
  // arguments; once the id is a number it is echoed, as with ids 1 and 2, while plain text,
  // arrays, and missing or string ids get a null id.
  const std::pair<std::string, json> cases[] = {
      {"not json", errorAnswer(nullptr, "malformed message")},
      {"[1,2]", errorAnswer(nullptr, "malformed message")},
      {R"({"cmd":"engine.getStatus"})", errorAnswer(nullptr, "request id must be a number")},
      {R"({"id":"7","cmd":"engine.getStatus"})", errorAnswer(nullptr, "request id must be a number")},
      {R"({"id":1})", errorAnswer(1, "command must be a string")},
      {R"({"id":2,"cmd":5})", errorAnswer(2, "command must be a string")},
      {R"({"id":3,"cmd":"engine.nope"})", errorAnswer(3, "unknown command: engine.nope")},
      {R"({"id":4,"cmd":"engine.getStatus","args":[1]})", errorAnswer(4, "arguments must be an object")},
      {R"({"id":5,"cmd":"engine.setNode","args":{"settings":"ws://x"}})",
       errorAnswer(5, "argument 'settings' must be an object")},
      {R"({"id":6,"cmd":"engine.saveNodeSettings","args":{"settings":{"url":"ws://h:1","networkId":7}}})",
       errorAnswer(6, "argument 'networkId' must be a string")},
      {R"({"id":7,"cmd":"engine.saveAutoLockMinutes","args":{"minutes":"5"}})",
       errorAnswer(7, "argument 'minutes' must be a number")},
      {R"({"id":8,"cmd":"engine.saveAutoLockMinutes"})", errorAnswer(8, "argument 'minutes' must be a number")},
      {std::string(Bridge::kMaxMessageBytes + 1, ' '), errorAnswer(nullptr, "message too large (over 1 MiB)")},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(call(text), expected) << text.substr(0, 100);
  }
  // A message of exactly 1 MiB is still read.
  std::string padded = R"({"id":9,"cmd":"engine.getStatus","pad":")";
  // Worked size: the prefix plus kMaxMessageBytes minus the prefix minus 2 x's, then the closing
  // quote and brace add 2 bytes, so the total is exactly kMaxMessageBytes, one byte under the
  // oversized case above.
  padded += std::string(Bridge::kMaxMessageBytes - padded.size() - 2, 'x') + "\"}";
  ASSERT_EQ(padded.size(), Bridge::kMaxMessageBytes);
  EXPECT_EQ(call(padded)["ok"], true);
}

TEST_F(BridgeTest, StartSequenceOverTheEngineChannel) {
  EXPECT_EQ(call(json{{"id", 1}, {"cmd", "engine.getStatus"}})["result"]["initialized"], false);
  // Before engine.init, engine.exists fails with the SDK-not-initialized text and kind not_open
  // rather than invalid_input.
  EXPECT_EQ(call(json{{"id", 2}, {"cmd", "engine.exists"}}), errorAnswer(2, engine::kSdkNotInitialized.text, "not_open"));

  EXPECT_EQ(call(json{{"id", 3}, {"cmd", "engine.init"}}), (json{{"id", 3}, {"ok", true}, {"result", nullptr}}));
  json status = call(json{{"id", 4}, {"cmd", "engine.getStatus"}})["result"];
  EXPECT_EQ(status, (json{{"initialized", true}, {"addressPrefix", "tavro"}, {"conn", "disconnected"}, {"synced", false}}));

  json settings = call(json{{"id", 5}, {"cmd", "engine.loadNodeSettings"}})["result"];
  EXPECT_EQ(settings, engine::toJson(engine::defaultNode()));
  json devnet = {{"url", "ws://127.0.0.1:23610"}, {"networkId", "devnet"}};
  // Saving settings changes what loadNodeSettings returns, setNode applies the same settings, and
  // afterwards engine.exists answers false for the empty folder.
  EXPECT_EQ(call(json{{"id", 6}, {"cmd", "engine.saveNodeSettings"}, {"args", {{"settings", devnet}}}})["ok"], true);
  EXPECT_EQ(call(json{{"id", 7}, {"cmd", "engine.loadNodeSettings"}})["result"], devnet);
  EXPECT_EQ(call(json{{"id", 8}, {"cmd", "engine.setNode"}, {"args", {{"settings", devnet}}}})["ok"], true);
  EXPECT_EQ(call(json{{"id", 9}, {"cmd", "engine.exists"}}), (json{{"id", 9}, {"ok", true}, {"result", false}}));

  // 7.9 is accepted as a number and reads back as 7, so the fraction is dropped on save.
  EXPECT_EQ(call(json{{"id", 10}, {"cmd", "engine.saveAutoLockMinutes"}, {"args", {{"minutes", 7.9}}}})["ok"], true);
  EXPECT_EQ(call(json{{"id", 11}, {"cmd", "engine.loadAutoLockMinutes"}})["result"], 7);
  EXPECT_EQ(call(json{{"id", 12}, {"cmd", "engine.lock"}})["ok"], true);

  // The snapshot shows the earlier steps: devnet from setNode, closed after lock, and zero mature
  // and pending balances as decimal strings.
  json state = call(json{{"id", 13}, {"cmd", "engine.getState"}})["result"];
  EXPECT_EQ(state["networkId"], "devnet");
  EXPECT_EQ(state["nodeSettings"], devnet);
  EXPECT_EQ(state["isOpen"], false);
  EXPECT_EQ(state["balance"], (json{{"mature", "0"}, {"pending", "0"}}));
}

TEST_F(BridgeTest, HostCommandsAreCheckedAgainstTheWindowGrant) {
  std::vector<std::string> ran;
  // Builds a handler that records its name and resolves with the request's cert argument, or an
  // empty string when there is none; the reject callback is unused.
  auto record = [&ran](std::string name) {
    return [&ran, name](json args, std::function<void(json)> resolve, std::function<void(std::string)>) {
      ran.push_back(name);
      resolve(args.value("cert", ""));
    };
  };
  bridge.registerHostCommand("save_escrow_cert", record("save_escrow_cert"));
  bridge.registerHostCommand("dialog.save", record("dialog.save"));
  bridge.registerHostCommand("dialog", record("dialog"));

  EXPECT_EQ(call(json{{"id", 1}, {"cmd", "save_escrow_cert"}, {"args", {{"cert", "abc"}}}}),
            (json{{"id", 1}, {"ok", true}, {"result", "abc"}}));
  // Registration alone grants nothing: dialog.save and dialog have handlers yet are refused with
  // not_permitted for the main window, and their handlers never run.
  EXPECT_EQ(call(json{{"id", 2}, {"cmd", "dialog.save"}}), errorAnswer(2, commandRefusedMessage("dialog.save"), "not_permitted"));
  EXPECT_EQ(call(json{{"id", 3}, {"cmd", "dialog"}}), errorAnswer(3, commandRefusedMessage("dialog"), "not_permitted"));
  // The popup window is refused every command here, engine commands included; reusing id 4 is fine
  // since each call waits for its own answer.
  for (const char* command : {"save_escrow_cert", "engine.getStatus", "engine.init"}) {
    EXPECT_EQ(call(json{{"id", 4}, {"cmd", command}}, "popup"), errorAnswer(4, commandRefusedMessage(command), "not_permitted"))
        << command;
  }
  EXPECT_THAT(ran, ::testing::ElementsAre("save_escrow_cert"));
}

TEST_F(BridgeTest, HostCommandAnswersExactlyOnce) {
  std::function<void(json)> keptResolve;
  // Rejects, then resolves, then keeps resolve to call after the handler returns; only the reject
  // becomes an answer.
  bridge.registerHostCommand("save_escrow_cert", [&](json, auto resolve, auto reject) {
    reject("Could not save escrow.cert.");
    resolve(true);  // ignored
    keptResolve = resolve;
  });
  std::vector<std::string> replies;
  bridge.handleMessage("main", R"({"id":1,"cmd":"save_escrow_cert"})", [&](std::string r) { replies.push_back(r); });
  keptResolve(true);
  keptResolve = nullptr;
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(json::parse(replies[0]), errorAnswer(1, "Could not save escrow.cert.", "failed"));

  bridge.registerHostCommand("save_escrow_cert", [](json, auto, auto) {});  // drops both
  // A handler that drops both callbacks still yields one answer, a failed one naming the command.
  EXPECT_EQ(call(R"({"id":2,"cmd":"save_escrow_cert"})"), errorAnswer(2, "no answer from save_escrow_cert", "failed"));

  bridge.registerHostCommand("save_escrow_cert", [](json, auto, auto) { throw Error("dialog failed"); });
  // An Error thrown by the handler passes its text to the page with kind failed.
  EXPECT_EQ(call(R"({"id":3,"cmd":"save_escrow_cert"})"), errorAnswer(3, "dialog failed", "failed"));

  // A library's own failure never reaches the page: its text may quote data.
  bridge.registerHostCommand("save_escrow_cert", [](json, auto, auto) { throw std::out_of_range("abandon ability"); });
  EXPECT_EQ(call(R"({"id":4,"cmd":"save_escrow_cert"})"),
            errorAnswer(4, engine::kInternalFailure.text, "internal"));
}

// Collects pushes and lets the test wait for one that matches.
class PushLog {
 public:
  // Parses each push under the lock and wakes every waiter so it can recheck the latest push.
  void add(std::string text) {
    std::lock_guard guard(mutex_);
    pushes_.push_back(json::parse(text));
    changed_.notify_all();
  }
  // The wait ends when the most recent push matches; it returns a copy of all pushes received so
  // far.
  std::vector<json> waitFor(const std::function<bool(const json&)>& match) {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [&] { return !pushes_.empty() && match(pushes_.back()); });
    return pushes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<json> pushes_;
};

TEST_F(BridgeTest, StateIsPushedAtOnceThenCoalescedAfterChanges) {
  PushLog log;
  auto unwatch = bridge.watchState([&](std::string text) { log.add(std::move(text)); });
  auto eventCountIs = [](uint64_t n) {
    return [n](const json& push) { return push["state"]["eventCount"] == n; };
  };
  // A watcher gets the current state at once, before any change, so the first push carries
  // eventCount 0.
  std::vector<json> pushes = log.waitFor(eventCountIs(0));
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0]["event"], "state");
  for (const char* member : {"initialized", "addressPrefix", "conn", "synced", "networkId", "accountId", "isOpen",
                             "walletCount", "activeWallet", "receiveAddress", "balance", "eventCount",
                             "lastEventTypes", "nodeSettings", "wallets"}) {
    EXPECT_TRUE(pushes[0]["state"].contains(member)) << member;
  }

  // Five emits inside one engine task; the test expects a single push for them, carrying the last
  // value, 5.
  onEngine([](engine::WalletEngine& engine) {
    for (uint64_t i = 1; i <= 5; ++i) {
      engine::EngineTestPeer::state(engine).eventCount = i;
      engine.emit();
    }
  });
  log.waitFor(eventCountIs(5));
  onEngine([](engine::WalletEngine& engine) {
    engine::EngineTestPeer::state(engine).eventCount = 100;
    engine.emit();
  });
  pushes = log.waitFor(eventCountIs(100));
  std::vector<json> counts;
  for (const json& push : pushes) counts.push_back(push["state"]["eventCount"]);
  EXPECT_THAT(counts, ::testing::ElementsAre(0, 5, 100)) << "five quick changes make one push";
  // Stops the pushes before log goes out of scope, since the callback refers to it.
  unwatch();
}

TEST_F(BridgeTest, NoPushAfterUnsubscribe) {
  PushLog first, second;
  auto unwatchFirst = bridge.watchState([&](std::string text) { first.add(std::move(text)); });
  auto unwatchSecond = bridge.watchState([&](std::string text) { second.add(std::move(text)); });
  auto isCount = [](uint64_t n) { return [n](const json& push) { return push["state"]["eventCount"] == n; }; };
  first.waitFor(isCount(0));
  second.waitFor(isCount(0));
  unwatchFirst();
  onEngine([](engine::WalletEngine& engine) {
    engine::EngineTestPeer::state(engine).eventCount = 3;
    engine.emit();
  });
  second.waitFor(isCount(3));  // pushes go to every watcher in one pass
  // Once second holds eventCount 3, first would hold it too if it were still watched, so its log
  // must hold only the initial push.
  EXPECT_EQ(first.waitFor([](const json&) { return true; }).size(), 1u);
  unwatchSecond();
}

}  // namespace
}  // namespace tavro::host
