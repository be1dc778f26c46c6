/*
 * Builds a NodeDevnet: a tavro-devnet process with fast block pacing, a store in a temporary
 * directory, and a WalletEngine whose SDK wallets use minimal key-derivation cost, initialised and
 * pointed at the devnet's node. Every engine call goes through run(), which turns the io_context
 * on the test thread via pump() until the call's future is ready. openAndSettle also uses pump,
 * waiting until the engine state shows a connected, synced wallet that has had a balance event and
 * a node DAA score. post and fund drive the devnet's HTTP controls.
 */
#include "engine/node_devnet_support.h"

#include <stdexcept>

namespace tavro::engine::testing {

NodeDevnet::NodeDevnet(std::vector<std::string> devnetArgs)
    : devnet_([&] {
        // The fixed pacing flags come first, and the caller's arguments are added after them.
        std::vector<std::string> args{"--block-ms", "200", "--daa-per-block", "20"};
        args.insert(args.end(), devnetArgs.begin(), devnetArgs.end());
        return args;
      }()),
      store_(std::make_unique<KeyValueStore>(dir_.path() / "store.db")) {
  EngineDependencies deps;
  deps.walletFactory = [](boost::asio::any_io_executor executor, sdk::WalletOptions options) {
    // The wallet file's key-derivation limits are lowered so that creating and opening wallets
    // stays quick in tests.
    options.kdfOpsLimit = 1;
    options.kdfMemLimit = 8 * 1024;
    return sdk::Wallet::create(std::move(executor), std::move(options));
  };
  deps.log = [](LogLevel, const std::string&) {};
  EngineConfig config{dir_.path(), "http://127.0.0.1:" + std::to_string(devnet_.httpPort())};
  config.storedPhraseKdfCost = sdk::KdfCost{1, 8};
  engine_ = std::make_unique<WalletEngine>(io_.get_executor(), *store_, std::move(config), std::move(deps));
  run(engine_->init());
  run(engine_->setNode(devnetNode()));
}

NodeDevnet::~NodeDevnet() {
  try {
    // The wallet is locked before the members are destroyed, and any failure is swallowed because
    // a destructor must not throw.
    run(engine_->lock());
  } catch (const std::exception&) {
  }
}

bool NodeDevnet::pump(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // The deadline is checked before each slice, so the wait can overrun the limit by up to one
    // 10ms slice.
    if (std::chrono::steady_clock::now() > deadline) return false;
    // restart is needed because run_for leaves the io_context stopped once it runs out of work.
    io_.restart();
    io_.run_for(std::chrono::milliseconds(10));
  }
  return true;
}

nlohmann::json NodeDevnet::post(const std::string& path, const nlohmann::json& body) {
  devnet::testing::HttpReply reply = devnet::testing::httpRequest(devnet_.httpPort(), "POST", path, body.dump());
  // Any status other than 200 throws, with the path, status and body in the message.
  if (reply.status != 200) throw std::runtime_error(path + " answered " + std::to_string(reply.status) + ": " + reply.body);
  return reply.json();
}

void NodeDevnet::fund(const std::string& address, uint32_t count, sdk::Tavi amount) {
  post("/devnet/fund", {{"address", address}, {"amountTavi", amount}, {"count", count}});
}

void NodeDevnet::openAndSettle(const std::string& password) {
  run(engine_->open(password));
  const bool settled = pump([this] {
    const EngineState& s = engine_->state();
    // pump's default limit of 30 seconds applies.
    return s.conn == ConnectionState::Connected && s.synced && s.gotBalanceEvent && s.nodeDaa;
  });
  if (!settled) throw std::runtime_error("the wallet did not settle on the devnet");
}

}  // namespace tavro::engine::testing
