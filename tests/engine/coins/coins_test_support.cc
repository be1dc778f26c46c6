/*
 * Runs a loopback RPC server that answers three node methods from fields the test sets, and
 * records each request it gets. It also builds SDK wallets whose real RPC client connects to that
 * server, and a fixture that wires a WalletEngine to them with a stub SDK loader, a silent log, an
 * instant sleep and either a scripted or the default explorer GET. Tests drive everything on one
 * io_context through run and runUntil, which turn the loop one handler at a time until a flag is
 * set or a deadline passes. Teardown disconnects the current wallet's client before it drops the
 * engine, then turns the loop briefly so pending closes can finish.
 */
#include "engine/coins/coins_test_support.h"
#include "engine/engine_test_peer.h"

#include <boost/asio/use_awaitable.hpp>

#include <stdexcept>

namespace tavro::engine::testing {

namespace asio = boost::asio;
using sdk::rpc::answer;

// The handler captures this, so the server must not outlive the node. The session argument is
// ignored, so every connection sees the same scripted fields.
ScriptedNode::ScriptedNode(asio::io_context& io)
    : server_(io.get_executor(), sdk::rpc::RpcServerOptions{},
              [this](std::shared_ptr<sdk::rpc::RpcSession>, sdk::rpc::RpcRequest request) {
                return handle(std::move(request));
              }) {
  // The server is started in the constructor, so url() already has a port to report when the
  // fixture hands the address to its wallets.
  server_.start();
}

// Always a loopback address; only the port comes from the running server.
std::string ScriptedNode::url() const { return "ws://127.0.0.1:" + std::to_string(server_.port()); }

// Each case decodes its request type through answer<...> and runs the lambda on it; a method with
// no case throws Error instead of answering.
asio::awaitable<std::optional<sdk::Bytes>> ScriptedNode::handle(sdk::rpc::RpcRequest request) {
  switch (request.method) {
    case sdk::RpcMethod::GetServerInfo:
      co_return co_await answer<sdk::GetServerInfoRequest>(
          request, [this](sdk::GetServerInfoRequest) -> asio::awaitable<sdk::GetServerInfoResponse> {
            // The counter rises before the availability check, so calls that fail are counted too.
            ++serverInfoRequests;
            // With virtualDaa left unset, every server-info call throws.
            if (!virtualDaa) throw Error("server info unavailable");
            sdk::GetServerInfoResponse info;
            info.isSynced = true;
            info.virtualDaaScore = *virtualDaa;
            info.hasUtxoIndex = true;
            info.networkId = "devnet";
            co_return info;
          });
    case sdk::RpcMethod::GetUtxosByAddresses:
      co_return co_await answer<sdk::GetUtxosByAddressesRequest>(
          request, [this](sdk::GetUtxosByAddressesRequest r) -> asio::awaitable<sdk::GetUtxosByAddressesResponse> {
            // The requested addresses are recorded, but every request gets the whole utxos list
            // whatever addresses it names.
            utxoRequests.push_back(r.addresses);
            sdk::GetUtxosByAddressesResponse out;
            out.entries = utxos;
            co_return out;
          });
    case sdk::RpcMethod::GetBalancesByAddresses:
      co_return co_await answer<sdk::GetBalancesByAddressesRequest>(
          request,
          [this](sdk::GetBalancesByAddressesRequest r) -> asio::awaitable<sdk::GetBalancesByAddressesResponse> {
            balanceRequests.push_back(r.addresses);
            // Copying holdBalances into a local shared_ptr keeps the gate alive during the wait
            // even if the test resets the field. The request was already recorded above, so a test
            // can see it arrive while the answer is held.
            if (std::shared_ptr<Gate> gate = holdBalances) co_await gate->wait();
            // The rejection is checked after the gate, so a test can set it while an answer is
            // held and the held call then fails with it.
            if (!balanceRejection.empty()) throw Error(balanceRejection);
            sdk::GetBalancesByAddressesResponse out;
            for (const std::string& address : r.addresses) {
              // Addresses missing from balances are left out of the answer rather than given zero,
              // and the entries keep the order of the request.
              if (auto it = balances.find(address); it != balances.end()) out.entries.push_back({address, it->second});
            }
            co_return out;
          });
    default:
      throw Error("not scripted in this test");
  }
}

NodeWallet::NodeWallet(asio::any_io_executor executor, sdk::WalletOptions options)
    : FakeWallet(options), client(std::move(executor), sdk::RpcClientOptions{options.url}) {}

// Every byte of the transaction id, the output index and every script byte are all `id`, so coins
// with different ids have different outpoints. For example, id 3 gives transaction id 0303…03,
// index 3 and a 34-byte script of 3s with version 0.
sdk::UtxoEntry coinOf(const std::string& address, uint8_t id, Tavi amount, DaaScore blockDaa, bool coinbase) {
  sdk::UtxoEntry coin;
  coin.address = address;
  coin.outpoint.transactionId.fill(id);
  coin.outpoint.index = id;
  coin.amount = amount;
  coin.scriptPublicKey = {0, sdk::Bytes(34, id)};
  coin.blockDaaScore = blockDaa;
  coin.isCoinbase = coinbase;
  return coin;
}

// The default fixture passes no node URL, so it falls back to the scripted node, and it uses the
// scripted explorer.
CoinsFixture::CoinsFixture() : CoinsFixture(std::nullopt, "http://explorer.test:8080", false) {}

CoinsFixture::CoinsFixture(std::string nodeUrl, std::string webOrigin)
    : CoinsFixture(std::optional<std::string>(std::move(nodeUrl)), std::move(webOrigin), true) {}

// node is declared before nodeUrl_, so node.url() is already listening when it serves as the
// fallback. store is built from dir, which is declared before it.
CoinsFixture::CoinsFixture(std::optional<std::string> nodeUrl, std::string webOrigin, bool realExplorer)
    : store(std::make_unique<KeyValueStore>(dir.path() / "store.db")), nodeUrl_(nodeUrl.value_or(node.url())) {
  EngineDependencies deps;
  deps.walletFactory = [this](asio::any_io_executor executor, sdk::WalletOptions options) {
    // The engine's URL is replaced here, so every wallet it builds reaches the fixture's node.
    options.url = nodeUrl_;
    auto wallet = std::make_unique<NodeWallet>(std::move(executor), std::move(options));
    // Only raw pointers are kept, because the engine owns the wallets; wallet() returns the last
    // one built.
    wallets.push_back(wallet.get());
    return wallet;
  };
  deps.loadSdk = []() -> asio::awaitable<void> { co_return; };
  deps.addressOf = [](const std::string&, const std::string&) { return std::string("tavro:qprobe"); };
  deps.log = [](LogLevel, const std::string&) {};
  deps.sleep = [](std::chrono::milliseconds) -> asio::awaitable<void> { co_return; };
  // With realExplorer set, httpGet stays unset and the engine uses its own HTTP client.
  if (!realExplorer) {
    deps.httpGet = [this](std::string url, std::chrono::milliseconds) -> asio::awaitable<HttpResponse> {
      // The URL is recorded before the explorer check, so a test sees the request even when no
      // explorer is scripted.
      explorerUrls.push_back(url);
      if (!explorer) throw Error("no explorer in this test");
      co_return co_await explorer(std::move(url));
    };
  }
  engine = std::make_unique<WalletEngine>(io.get_executor(), *store, EngineConfig{dir.path(), std::move(webOrigin)},
                                          std::move(deps));
}

CoinsFixture::~CoinsFixture() {
  // Only the engine's current wallet is alive; dropped ones closed their
  // clients when they went.
  if (auto current = engine->state().wallet) static_cast<NodeWallet&>(*current).client.disconnect();
  // The engine is dropped before settle so that the work its teardown posts runs while io still
  // exists.
  engine.reset();
  settle(std::chrono::milliseconds(20));
}

void CoinsFixture::openAccount(const std::string& address) {
  // init must come before setNode, which builds the wallet that wallet() returns; only then can
  // its client connect.
  run(engine->init());
  NodeSettings settings{nodeUrl_, "devnet"};
  run(engine->setNode(settings));
  run(wallet().client.connect());
  // The connected, open-account state is written directly instead of running the engine's open
  // flow.
  EngineState& state = EngineTestPeer::state(*engine);
  state.conn = ConnectionState::Connected;
  state.accountId = "account-1";
  state.receiveAddress = address;
  state.receiveAddresses = {address};
  state.accountAddresses = {address};
  state.wallets = {WalletSummary{"account-1", std::nullopt, "First", address, false, std::nullopt}};
}

void CoinsFixture::run(asio::awaitable<void> work, std::chrono::seconds limit) {
  // The void work is wrapped in a coroutine that returns true, so the templated run's completion
  // handler has a value to take.
  run(
      [](asio::awaitable<void> w) -> asio::awaitable<bool> {
        co_await std::move(w);
        co_return true;
      }(std::move(work)),
      limit);
}

void CoinsFixture::settle(std::chrono::milliseconds span) {
  // restart is needed because a loop that ran out of work stays stopped and would return at once.
  io.restart();
  io.run_for(span);
}

void CoinsFixture::runUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  io.restart();
  while (!done() && std::chrono::steady_clock::now() < deadline) io.run_one_for(std::chrono::milliseconds(50));
  // done is checked again after the loop, so an operation that finishes right at the deadline is
  // not reported as late.
  if (!done()) throw std::runtime_error("operation did not finish in time");
}

}  // namespace tavro::engine::testing
