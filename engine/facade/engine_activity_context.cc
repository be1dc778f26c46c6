/*
 * Adapts WalletEngine to ActivityContext. Most members read engine state or forward to engine
 * methods. unspentOutpoints turns a coin fetch into outpoint keys. refreshBalances starts two
 * background reads whose failures are discarded.
 */
#include "engine/facade/engine_activity_context.h"

#include <boost/asio/co_spawn.hpp>

#include "engine/wallet_engine.h"

namespace tavro::engine {
namespace {

// Runs `operation` to its end in the background; it never fails.
void startQuietly(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> operation) {
  // The completion handler ignores the exception pointer, so a failing operation ends silently
  // instead of propagating.
  boost::asio::co_spawn(executor, std::move(operation), [](std::exception_ptr) {});
}

}  // namespace

std::shared_ptr<sdk::Wallet> EngineActivityContext::sdkWallet() const { return engine_.state().wallet; }

bool EngineActivityContext::isOpen() const { return engine_.isOpen(); }

std::optional<std::string> EngineActivityContext::receiveAddress() const { return engine_.state().receiveAddress; }

std::string EngineActivityContext::walletKey() const {
  const EngineState& s = engine_.state();
  // A missing part becomes empty text, so with neither part the key is a single space; the key
  // changes whenever either part changes.
  return s.accountId.value_or("") + " " + s.receiveAddress.value_or("");
}

std::string EngineActivityContext::balanceKey() const {
  const Balance& balance = engine_.state().balance;
  // Mature 500 and pending 20 give "500 20".
  return std::to_string(balance.mature) + " " + std::to_string(balance.pending);
}

std::vector<std::string> EngineActivityContext::activeAddresses() const { return engine_.activeAddresses(); }

boost::asio::awaitable<std::set<std::string>> EngineActivityContext::unspentOutpoints(
    std::vector<std::string> addresses) {
  std::set<std::string> unspent;
  // Equal outpoints collapse into one key; an exception from fetchUtxos leaves this coroutine
  // unhandled here.
  for (const CoinRecord& coin : co_await engine_.fetchUtxos(std::move(addresses))) unspent.insert(outpointKey(coin));
  co_return unspent;
}

void EngineActivityContext::refreshBalances() {
  // Both are started without waiting, so they run independently and either may finish first.
  startQuietly(engine_.executor(), engine_.refreshBalanceFromUtxos());
  startQuietly(engine_.executor(), engine_.refreshWalletTotals());
}

std::function<void()> EngineActivityContext::subscribe(std::function<void()> listener) {
  return engine_.subscribe(std::move(listener));
}

void EngineActivityContext::changed() { engine_.emit(); }

void EngineActivityContext::log(const std::string& line) { engine_.log(LogLevel::Info, line); }

}  // namespace tavro::engine
