// The production implementations behind EngineDependencies.
#include <sodium/core.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <iostream>

#include "engine/support/engine_error.h"
#include "engine/wallet_engine.h"
#include "sdk/error.h"
#include "sdk/keys.h"
#include "sdk/secp_context.h"

namespace tavro::engine {
namespace {

// A negative result from sodium_init is the only failure; any other result continues.
boost::asio::awaitable<void> initialiseCryptoLibraries() {
  if (sodium_init() < 0) throw EngineError(ErrorKind::NotOpen, "Could not initialise the crypto library.");
  sdk::secpContext();
  co_return;
}

std::string addressOfKey(const std::string& privateKeyHex, const std::string& networkId) {
  // Parses the hex key and derives its address for the given network; bad input fails inside the
  // SDK.
  return sdk::PrivateKey(privateKeyHex).toAddress(networkId).toString();
}

// The level is ignored: every line goes to standard error and is flushed by endl.
void logToStandardError(LogLevel, const std::string& line) { std::cerr << line << std::endl; }

boost::asio::awaitable<void> sleepOnTimer(std::chrono::milliseconds duration) {
  // The timer runs on the calling coroutine's own executor.
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace

// Fills only the hooks left empty, so a caller can replace any subset and keep the defaults for
// the rest.
EngineDependencies EngineDependencies::withDefaults(EngineDependencies given) {
  if (!given.walletFactory) given.walletFactory = &sdk::Wallet::create;
  if (!given.loadSdk) given.loadSdk = &initialiseCryptoLibraries;
  if (!given.addressOf) given.addressOf = &addressOfKey;
  if (!given.log) given.log = &logToStandardError;
  if (!given.sleep) given.sleep = &sleepOnTimer;
  if (!given.httpGet) given.httpGet = &tavro::engine::httpGet;
  return given;
}

}  // namespace tavro::engine
