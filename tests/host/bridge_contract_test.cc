// The bridge contract file (ui/src/bridge/bridge-contract.json) is what the
// page's typed bridge is checked against; here the native side is: every
// command the channel accepts, every member of the state snapshot and every
// error kind must be listed there, and nothing else.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "engine/store/key_value_store.h"
#include "engine/support/engine_error.h"
#include "engine/wallet_engine.h"
#include "host/core/engine_channel.h"
#include "host/core/permissions.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using Names = std::set<std::string>;

const std::filesystem::path kContractFile =
    std::filesystem::path(TAVRO_TEST_DATA_DIR) / ".." / ".." / "ui" / "src" / "bridge" / "bridge-contract.json";

json readContract() {
  std::ifstream in(kContractFile);
  if (!in) throw std::runtime_error("cannot read " + kContractFile.string());
  return json::parse(in);
}

Names namesIn(const json& contract, const char* list) {
  Names names;
  for (const json& name : contract.at(list)) names.insert(name.get<std::string>());
  return names;
}

bool isSorted(const json& list) {
  for (size_t i = 1; i < list.size(); ++i) {
    if (!(list[i - 1].get<std::string>() < list[i].get<std::string>())) return false;
  }
  return true;
}

Names snapshotMembers() {
  boost::asio::io_context io;
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tavro-contract-test-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  Names members;
  {
    engine::KeyValueStore store(dir / "store.db");
    engine::EngineDependencies deps;
    deps.log = [](engine::LogLevel, const std::string&) {};
    engine::WalletEngine engine(io.get_executor(), store, engine::EngineConfig{dir}, deps);
    const json snapshot = stateSnapshot(engine);
    for (auto member = snapshot.begin(); member != snapshot.end(); ++member) members.insert(member.key());
  }
  std::filesystem::remove_all(dir);
  return members;
}

TEST(BridgeContract, ListsAreSortedAndWithoutRepeats) {
  json contract = readContract();
  for (const char* list : {"commands", "snapshot", "errorKinds"}) {
    EXPECT_TRUE(isSorted(contract.at(list))) << list << " in " << kContractFile;
  }
}

TEST(BridgeContract, EngineCommandsMatch) {
  Names engineSide;
  for (const auto& [name, command] : engineCommands()) engineSide.insert(name);
  // Every listed command but the native ones goes through the engine channel,
  // the chat's included.
  Names listed = namesIn(readContract(), "commands");
  listed.erase("save_escrow_cert");
  listed.erase("copy_secret");
  listed.erase("download_secret_file");
  listed.erase("take_payment_link");
  EXPECT_EQ(listed, engineSide);
}

TEST(BridgeContract, EveryListedCommandIsGrantedToTheMainWindow) {
  // The window grant is what lets the page reach a command at all.
  for (const std::string& name : namesIn(readContract(), "commands")) {
    EXPECT_TRUE(isCommandGranted(kMainWindowLabel, name)) << name;
  }
  EXPECT_TRUE(namesIn(readContract(), "commands").count("save_escrow_cert"));
}

TEST(BridgeContract, SnapshotMembersMatch) {
  EXPECT_EQ(namesIn(readContract(), "snapshot"), snapshotMembers());
}

TEST(BridgeContract, ErrorKindsMatch) {
  Names kinds;
  for (engine::ErrorKind kind : engine::kEveryErrorKind) kinds.insert(engine::toString(kind));
  EXPECT_EQ(namesIn(readContract(), "errorKinds"), kinds);
}

}  // namespace
}  // namespace tavro::host
