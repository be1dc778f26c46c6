// The native side of the bridge against its wire schema: the golden answer of
// every command (bridge-golden/<command>.json) must fit the schema, and what
// the native mapping produces must equal the golden — mapped from sample
// values where a command needs a node, answered by a real engine without a
// node where it can. The page's tests check the same goldens against the
// same schema, so a member that changes name or type on one side fails.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <set>
#include <string>

#include "chat/chat_session.h"
#include "engine/support/engine_error.h"
#include "host/core/bridge.h"
#include "host/core/command_context.h"
#include "host/core/engine_channel.h"
#include "host/core/permissions.h"
#include "host/core/wire_shapes.h"
#include "wire/wire_schema.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using Names = std::set<std::string>;

// Goldens sit beside this test's data folder, one file per command, named after the command.
const std::filesystem::path kGoldenDir = std::filesystem::path(TAVRO_TEST_DATA_DIR) / ".." / "host" / "bridge-golden";

// Caches each parsed golden in a function-local map, so each file is read once per run and the
// returned reference stays valid for later calls; a missing file throws, naming the command.
const json& golden(const std::string& command) {
  static std::map<std::string, json> read;
  auto it = read.find(command);
  if (it != read.end()) return it->second;
  std::ifstream in(kGoldenDir / (command + ".json"));
  if (!in) throw std::runtime_error("no golden answer for " + command);
  return read[command] = json::parse(in);
}

// Commands with these prefixes are served by the engine channel; the rest are host commands
// outside it.
bool onEngineChannel(const std::string& command) {
  return command.starts_with("engine.") || command.starts_with("chat.");
}

// Joins schema problems one per line, so an empty string means the value fits and a failed
// EXPECT_EQ prints every problem.
std::string joined(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

// Fixed sample values shared by the mapped results below; each must be the very text the goldens
// hold, or the equality checks fail.
const char kAddress[] = "tavro:qr6m3pfj6f0ggm8dtd4hdkrn2x4pcpfnxp4rz7mmpygnwaryz9u0ssrkyq6jm";
const char kOtherAddress[] = "tavro:qzlu2wcqp3l6xnfh4x8ma0k4w5xkv3v4a5kmw8y9wq0t2qf5cfz4qdum8mpx2";
const char kTx[] = "3f2a1c0d9e8b7a6f5e4d3c2b1a0f9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b3a2f";
const char kOtherTx[] = "b1e4c7f8a2d5e9c3b6f1a4d7e0c3b6f9a2d5e8c1b4f7a0d3e6c9b2f5a8d1e4c7";
const char kAccount[] = "a8d3f1c2e4b6";
const char kCid[] = "QmYwAPJzv5CZsnA625s3Xf2nemtYgPpHdWEz79ojWnPbdG";

// Concatenates text the given number of times, and zero or fewer gives an empty string; for
// example repeated("cd", 64) gives 128 characters.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A wallet summary as the snapshot golden shows it, in the struct's member order; it is checked
// against both wallets[0] and activeWallet.
engine::WalletSummary sampleWallet() {
  return {kAccount, "5c1e9a7b3d2f", "Savings", std::string(kAddress), true, 1'250'000'000};
}

// A finished consolidate run: phase done, two rounds, both transaction ids listed; its mapping
// must equal the snapshot golden's consolidateRun.
engine::ConsolidateRun sampleRun() {
  engine::ConsolidateRun run;
  run.round = 2;
  run.roundsEstimate = 2;
  run.startCount = 120;
  run.remaining = 1;
  run.txsSubmitted = 2;
  run.txids = {kTx, kOtherTx};
  run.feePaidTavi = 60'000'000;
  run.startedAt = 1'765'880'000'000;
  run.phase = "done";
  return run;
}

// A diagnostics report with every flag true and a single entry; amounts are decimal strings, while
// counts such as addressCount are integers.
engine::DiagnosticsReport sampleDiagnosis() {
  engine::DiagnosticsReport report;
  report.connected = report.synced = report.gotBalanceEvent = true;
  report.hasUtxoIndex = true;
  report.nodeDaa = "1048576";
  report.eventCount = 4;
  report.lastEventTypes = {"balance"};
  report.accountId = kAccount;
  report.addressCount = 2;
  report.firstAddress = kAddress;
  report.nodeUtxoCount = 1;
  report.accountUtxoCount = uint64_t{1};
  report.perAddress = {{kAddress, "1250000000"}};
  report.totalTavi = "1250000000";
  report.entriesDump = {{kAddress, kTx, 0, "1250000000", 0, "20ab51", "string", "1048000", false}};
  return report;
}

// Designated initializers tie each number to its member, so a renamed or reordered member fails to
// compile instead of shifting values between fields.
engine::HolderReward sampleHolderReward() {
  engine::HolderReward reward{.address = kAddress,
                              .virtualDaaScore = 1'048'576,
                              .effBalance = 1'250'000'000,
                              .productionRaw = 5000,
                              .production = 4500,
                              .bracketBps = 250,
                              .nextBracketBps = 500,
                              .nextBracketBalance = 10'000'000'000,
                              .fullBracketBalance = 100'000'000'000,
                              .windowDaa = 86'400,
                              .active = true,
                              .paid = 120'000,
                              .burned = 0,
                              .escrow = 3000,
                              .inference = 7000,
                              .incomeWindowDaa = 86'400,
                              .tierBase = {1000, 2000, 4000, 8000, 16000}};
  return reward;
}

// One label of each kind, with timestamps one millisecond apart, so the labels and contacts
// mappings each have an entry to show.
labels::LabelBook sampleBook() {
  labels::LabelBook book;
  book.transactions[kTx] = {"Rent", 1'765'880'000'000};
  book.addresses[kAddress] = {"Salary", 1'765'880'000'001};
  book.contacts[kOtherAddress] = {"Alex", 1'765'880'000'002};
  return book;
}

// What the native mapping answers for each command whose result needs a
// node or an open wallet, from the values the golden shows.
std::map<std::string, json> mappedSamples() {
  // The chat key's owner is the account id joined to the network with a bar, as the golden
  // expects.
  engine::ChatKey key;
  key.owner = std::string(kAccount) + "|devnet";
  key.address = kAddress;
  // Keyed by command name; a command listed here must be in neither kLiveCommands nor
  // kPlainResults, as EveryResultShapeIsPinned checks.
  std::map<std::string, json> mapped = {
      {"engine.estimate", toWire(engine::FeeEstimate{30'000'000, 130'000'000})},
      {"engine.estimateConsolidateCost", toWire(engine::ConsolidateCost{120, 3, 2, 1, 80, 90'000'000})},
      {"engine.testConnection",
       engine::toJson(engine::ConnectionTestResult{true, true, 1'048'576, "0.3.0", "devnet", true, ""})},
      {"engine.diagnose", engine::toJson(sampleDiagnosis())},
      {"engine.listAccounts", listWire(std::vector<engine::AddressBalance>{
                                  {kAddress, 1'250'000'000, "receive", true}, {kOtherAddress, 0, "change", false}})},
      {"engine.submitInference",
       toWire(engine::InferenceSubmission{kTx, 10'000'000, 30'000'000, kTx, kOtherTx})},
      {"engine.pollInferenceResult",
       toWire(engine::InferencePoll{engine::InferenceAnswerLink{kCid, std::string("http://127.0.0.1:8080/ipfs/") + kCid},
                                    kTx})},
      {"engine.chatKey", toWire(key)},
      {"engine.signEscrowDelegation", toWire(engine::EscrowDelegation{repeated("cd", 64), kAddress})},
      {"engine.holderReward", engine::toJson(sampleHolderReward())},
      {"engine.serviceStandingFor", engine::toJson(engine::ServiceStanding{1, 1'040'000, std::nullopt, 1, 500'000, 2})},
      {"engine.fetchAiAvailability", engine::toJson(engine::AiAvailability{1'048'576, "0a1b2c3d", true, true, {{0, 16, 3}}})},
      {"engine.history",
       listWire(std::vector<engine::ActivityEntry>{
           {.id = kTx, .type = "outgoing", .direction = "out", .amountTavi = 100'000'000,
            .timestamp = 1'765'880'000'000, .fromAddress = kAddress}})},
      {"engine.receivedEntries",
       listWire(std::vector<engine::ReceivedEntry>{{kOtherTx, 1'250'000'000, 1'048'000, std::nullopt}})},
      {"engine.overviewLists",
       toWire(engine::OverviewLists{
           .sent = {{.id = kTx, .type = "outgoing", .direction = "out", .amountTavi = 100'000'000,
                     .timestamp = 1'765'880'000'000, .fromAddress = kAddress}},
           .received = {{kOtherTx, 1'250'000'000, 1'048'000, std::nullopt}},
           .revision = 3})},
      {"engine.saveSettings", toWire(engine::SavedSettings{.autoLockMinutes = 5, .nodeChanged = true})},
      {"engine.transactionTimes",
       listWire(std::vector<engine::TransactionTime>{{kTx, engine::BlockTime{kOtherTx, 1'765'880'001'000, 1'048'001}},
                                                     {kOtherTx, std::nullopt}})},
      {"engine.labels", labelsWire(sampleBook(), false)},
      {"engine.putLabels", toWire(labels::LabelWriteCounts{1, 1, 0, 0}, true)},
      {"engine.contacts", contactsWire(sampleBook(), false)},
      {"engine.putContact", contactWire(kOtherAddress, "Alex", false)},
      {"chat.send", toWire(chat::ChatSent{kTx, "c1"})},
      {"chat.continue", toWire(chat::ChatSent{kOtherTx, "c1"})},
  };
  return mapped;
}

// Commands answered by a real engine without a node, with the golden's
// arguments: each answer equals the golden's, or (kShapeOnly) fits the
// schema where it cannot be fixed (a fresh phrase, a state snapshot).
enum class LiveCheck { kEqual, kShapeOnly };
// An ordered map, so the live test runs these commands in name order against one engine; the test
// sends engine.init itself before any of them.
const std::map<std::string, LiveCheck> kLiveCommands = {
    {"engine.getStatus", LiveCheck::kEqual},
    {"engine.exists", LiveCheck::kEqual},
    {"engine.loadNodeSettings", LiveCheck::kEqual},
    {"engine.loadAutoLockMinutes", LiveCheck::kEqual},
    {"engine.validateAddress", LiveCheck::kEqual},
    {"engine.getReceiveAddresses", LiveCheck::kEqual},
    {"engine.canAddReceiveAddress", LiveCheck::kEqual},
    {"engine.hiddenWalletIds", LiveCheck::kEqual},
    {"engine.utxoStats", LiveCheck::kEqual},
    {"engine.phraseLines", LiveCheck::kEqual},
    {"engine.recoveryPhraseFileText", LiveCheck::kEqual},
    {"engine.parseRecoveryPhraseFile", LiveCheck::kEqual},
    {"engine.create", LiveCheck::kShapeOnly},
    {"engine.getState", LiveCheck::kShapeOnly},
    {"engine.ipfsGateway", LiveCheck::kShapeOnly},
    {"engine.webServiceOrigin", LiveCheck::kShapeOnly},
};

// Results the engine hands on as a plain value (a text, a flag, a list of
// ids, a count, a map of counts) with no mapping of ours between; their C++
// type is the only shape, and the golden is checked against the schema.
const Names kPlainResults = {
    "engine.send",           "engine.consolidate",    "engine.newReceiveAddress", "engine.addWallet",
    "engine.hiddenWalletLabel", "engine.hasSeedBackup", "engine.revealMnemonic",  "engine.exportWallet",
    "engine.fetchCapabilities", "engine.watchMarketTicker",
};

// Every type name the schema refers to must be defined in it; unknownNames lists those that are
// not.
TEST(WireSchema, DefinesEveryTypeItUses) {
  EXPECT_EQ(WireSchema::get().unknownNames(), std::vector<std::string>{});
}

TEST(WireSchema, CheckCatchesWhatTheGoldensMustNotDo) {
  const WireSchema& schema = WireSchema::get();
  const json status = golden("engine.getStatus")["result"];
  // Copies the valid status and merges a patch into it, giving one fault per case below.
  const auto patched = [&status](const json& patch) {
    json value = status;
    value.merge_patch(patch);  // a null member is taken out
    return value;
  };
  const std::pair<const char*, json> broken[] = {
      {"a text that became a number", patched({{"addressPrefix", 5}})},
      {"a flag that became a text", patched({{"synced", "false"}})},
      {"a member left out", patched({{"conn", nullptr}})},
      {"a value outside the union", patched({{"conn", "offline"}})},
      {"a member the schema lacks", patched({{"extra", true}})},
  };
  // The unpatched golden must pass, or every broken case would fail for the wrong reason.
  EXPECT_TRUE(schema.check("EngineStatus", status).empty());
  for (const auto& [what, value] : broken) EXPECT_FALSE(schema.check("EngineStatus", value).empty()) << what;
  // Primitive type names are checked too: "12a" is not a decimal, 1.5 is not an integer, and the
  // nullable record union accepts an object of integers.
  EXPECT_FALSE(schema.check("decimal", "12a").empty());
  EXPECT_FALSE(schema.check("integer", 1.5).empty());
  EXPECT_TRUE(schema.check("Record<string, integer> | null", json{{"a", 1}}).empty());
}

// Checks both directions: each schema command needs a golden whose args and result fit, and the
// folder may hold no golden for a command the schema lacks.
TEST(WireGolden, EveryCommandHasAGoldenThatFitsTheSchema) {
  const WireSchema& schema = WireSchema::get();
  Names files;
  // The file stem is the command name: engine.getStatus.json gives engine.getStatus.
  for (const auto& entry : std::filesystem::directory_iterator(kGoldenDir)) files.insert(entry.path().stem().string());
  Names commands;
  for (const auto& [name, command] : schema.commands().items()) {
    commands.insert(name);
    const json& answer = golden(name);
    EXPECT_EQ(joined(schema.check(command.at("args"), answer.at("args"), "args")), "") << name;
    EXPECT_EQ(joined(schema.check(command.at("result"), answer.at("result"), "result")), "") << name;
  }
  EXPECT_EQ(files, commands);
}

// Schema commands with the engine or chat prefix must be exactly the channel's commands, and every
// schema command, host ones too, must be granted to the main window.
TEST(WireGolden, TheChannelServesTheSchemasCommands) {
  Names channel;
  for (const auto& [name, command] : engineCommands()) channel.insert(name);
  Names listed;
  for (const auto& [name, command] : WireSchema::get().commands().items()) {
    if (onEngineChannel(name)) listed.insert(name);
    // The window grant is what lets the page reach a command at all.
    EXPECT_TRUE(isCommandGranted(kMainWindowLabel, name)) << name;
  }
  EXPECT_EQ(listed, channel);
}

TEST(WireGolden, ErrorKindsMatch) {
  Names kinds;
  for (engine::ErrorKind kind : engine::kEveryErrorKind) kinds.insert(engine::toString(kind));
  // The schema's error kinds, read as a set, must equal the string form of every engine error
  // kind.
  EXPECT_EQ(WireSchema::get().errorKinds().get<Names>(), kinds);
}

// Equality, not just shape: each sample mapped by the native code must match the golden's result
// member for member.
TEST(WireGolden, MappedResultsEqualTheGoldens) {
  for (const auto& [command, mapped] : mappedSamples()) {
    EXPECT_EQ(mapped, golden(command)["result"]) << command;
  }
}

// The snapshot's nested values that need an open wallet or a node are mapped from samples and
// compared piece by piece.
TEST(WireGolden, SnapshotPartsEqualTheGolden) {
  const json& state = golden("engine.getState")["result"];
  EXPECT_EQ(toWire(sampleWallet()), state["wallets"][0]);
  EXPECT_EQ(toWire(sampleWallet()), state["activeWallet"]);
  EXPECT_EQ(toWire(sampleRun()), state["consolidateRun"]);
  EXPECT_EQ(toWire(engine::MarketTicker{"0.0421", 421, 4, "-1.25"}), state["marketTicker"]);
  // An absent ticker maps to JSON null.
  EXPECT_EQ(toWire(std::optional<engine::MarketTicker>()), json(nullptr));
}

TEST(WireGolden, EveryResultShapeIsPinned) {
  const std::map<std::string, json> mapped = mappedSamples();
  for (const auto& [name, command] : WireSchema::get().commands().items()) {
    // Off-channel commands and those whose schema result is null have nothing to pin.
    if (!onEngineChannel(name) || command.at("result") == "null") continue;
    // Counts how many of the three checks cover the command; 0 means its result shape is unchecked
    // and 2 means it is checked twice, and both fail.
    const int pins = static_cast<int>(mapped.count(name)) + static_cast<int>(kLiveCommands.count(name)) +
                     static_cast<int>(kPlainResults.count(name));
    EXPECT_EQ(pins, 1) << name << " needs one check of its result: a mapped sample, a live answer or a plain value";
  }
}

// A bridge on a real engine runtime with an empty data folder, no node.
class WireLiveTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so dir_ is set before options reads it; the
  // constructor then swaps the command context's clock on the engine thread.
  WireLiveTest() : dir_(tempDir()), runtime_(options(dir_)), bridge_(runtime_) {
    // A fixed clock, so dated answers equal their goldens.
    onEngine([this] {
      // 1'765'880'000'000 ms since the epoch, the same instant the sample timestamps use.
      commandContextOf(runtime_).now = [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1'765'880'000'000)); };
    });
  }
  ~WireLiveTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  static std::filesystem::path tempDir() {
    return std::filesystem::temp_directory_path() / ("tavro-wire-test-" + std::to_string(std::random_device{}()));
  }
  static engine::EngineRuntimeOptions options(const std::filesystem::path& dir) {
    engine::EngineRuntimeOptions o;
    o.dataDir = dir;
    o.fallbackNode = engine::NodeSettings{"ws://127.0.0.1:23610", "devnet"};
    o.dependencies.log = [](engine::LogLevel, const std::string&) {};
    return o;
  }

  void onEngine(std::function<void()> task) {
    std::promise<void> done;
    runtime_.post([&] {
      task();
      done.set_value();
    });
    done.get_future().get();
  }

  // Every request uses id 1, which is enough because each call waits for its answer before the
  // next is sent; the reply callback must fire once, as a second set_value would throw.
  json call(const std::string& command, const json& args) {
    std::promise<std::string> answer;
    bridge_.handleMessage(std::string(kMainWindowLabel), json{{"id", 1}, {"cmd", command}, {"args", args}}.dump(),
                          [&](std::string reply) { answer.set_value(std::move(reply)); });
    return json::parse(answer.get_future().get());
  }

  std::filesystem::path dir_;
  engine::EngineRuntime runtime_;
  Bridge bridge_;
};

TEST_F(WireLiveTest, DevnetFreeCommandsAnswerTheirGoldens) {
  // engine.init must succeed first, since the engine answers not_open to SDK commands before it.
  ASSERT_EQ(call("engine.init", json::object())["ok"], true);
  const WireSchema& schema = WireSchema::get();
  for (const auto& [command, check] : kLiveCommands) {
    // Each command is sent with its golden's args, so the answer is compared with the result
    // recorded for those same args.
    const json answer = call(command, golden(command)["args"]);
    // ASSERT stops the loop at the first failed command and prints its whole answer.
    ASSERT_EQ(answer["ok"], true) << command << ": " << answer.dump();
    if (check == LiveCheck::kEqual) {
      EXPECT_EQ(answer["result"], golden(command)["result"]) << command;
    } else {
      // For shape-only commands the live result is checked against that command's schema result
      // type instead of the golden value.
      EXPECT_EQ(joined(schema.check(schema.commands()[command]["result"], answer["result"])), "") << command;
    }
  }
}

}  // namespace
}  // namespace tavro::host
