// Start-up, change events and the status snapshot.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

#include "engine/facade/engine_activity_context.h"
#include "engine/facade/engine_services_context.h"
#include "engine/facade/engine_status_poll_steps.h"
#include "engine/facade/engine_submissions_context.h"
#include "engine/support/messages.h"
#include "engine/wallet_engine.h"
#include "sdk/error.h"
#include "sdk/secure_memory.h"

namespace tavro::engine {

// Disconnected and any value outside the three named ones both reach the final "disconnected"
// return.
const char* toString(ConnectionState state) {
  switch (state) {
    case ConnectionState::Connected:
      return "connected";
    case ConnectionState::Connecting:
      return "connecting";
    case ConnectionState::Disconnected:
      break;
  }
  return "disconnected";
}

// submissions_ is given activity_.log(), so activity_ must be built first. Each context object is
// created just before the part that holds a reference to it.
WalletEngine::WalletEngine(boost::asio::any_io_executor executor, KeyValueStore& store, EngineConfig config,
                           EngineDependencies dependencies)
    : executor_(std::move(executor)),
      store_(store),
      config_(std::move(config)),
      deps_(EngineDependencies::withDefaults(std::move(dependencies))),
      servicesContext_(std::make_unique<EngineServicesContext>(*this)),
      services_(executor_, deps_.httpGet, config_.devnetWebOrigin, *servicesContext_, [this] { emit(); }),
      statusPollSteps_(std::make_unique<EngineStatusPollSteps>(*this)),
      statusPoll_(executor_, *statusPollSteps_, kStatusPollInterval, kStatusPollTimeout),
      activityContext_(std::make_unique<EngineActivityContext>(*this)),
      activity_(executor_, store_, services_, *activityContext_, config_.sendRecheckInterval,
                config_.sendWatchWindow),
      submissionsContext_(std::make_unique<EngineSubmissionsContext>(*this)),
      submissions_(store_, activity_.log(), reconnector_, deps_.sleep, config_.submitTimeout, *submissionsContext_) {}

WalletEngine::~WalletEngine() = default;  // the session's secrets wipe themselves

// Callers that arrive while a start-up is pending all wait on the same completion. Only the first
// of them spawns runInit. Once the SDK is ready, the call returns at once.
boost::asio::awaitable<void> WalletEngine::init() {
  if (state_.sdkReady) co_return;
  // Hold the run here: a start-up that fails at once clears initPromise_
  // before this call gets to wait on it.
  std::shared_ptr<SharedCompletion> run = initPromise_;
  if (!run) {
    run = initPromise_ = std::make_shared<SharedCompletion>(executor_);
    boost::asio::co_spawn(executor_, runInit(run), boost::asio::detached);
  }
  co_await run->wait();
}

boost::asio::awaitable<void> WalletEngine::runInit(std::shared_ptr<SharedCompletion> run) {
  std::exception_ptr failure;
  try {
    // Start on a later turn of the event loop, like any asynchronous load:
    // callers in the same turn all share this run, even one that fails at once.
    co_await boost::asio::post(executor_, boost::asio::use_awaitable);
    co_await loadSdk();
  } catch (...) {
    failure = std::current_exception();
  }
  // A failed start-up is forgotten before anyone hears of it, so the next
  // init() starts afresh.
  if (failure && initPromise_ == run) initPromise_.reset();
  // Every waiter of this run is woken here, whether the run succeeded or failed.
  run->complete(failure);
}

boost::asio::awaitable<void> WalletEngine::loadSdk() {
  co_await deps_.loadSdk();
  // The prefix is probed before sdkReady is set, so the emit that follows already carries it. The
  // probe logs its errors instead of throwing, so start-up never fails because of it.
  probeAddressPrefix();
  state_.sdkReady = true;
  emit();
}

void WalletEngine::probeAddressPrefix() {
  try {
    std::string address = deps_.addressOf(kPrefixProbeKey, "mainnet");
    // Everything before the first ':' is taken. With no ':' in the address, find returns npos and
    // the whole address becomes the prefix.
    std::string prefix = address.substr(0, address.find(':'));
    state_.addressPrefix = prefix.empty() ? std::nullopt : std::optional<std::string>(prefix);
    if (prefix == "tavro") {
      log(LogLevel::Info, "[wallet] address prefix verified: " + prefix);
    } else {
      log(LogLevel::Warning, "[wallet] unexpected address prefix (expected 'tavro'): " + prefix);
    }
  } catch (const std::exception& error) {
    log(LogLevel::Error, std::string("[wallet] prefix verification failed ") + error.what());
  }
}

FailureAnswer WalletEngine::describeFailure(std::exception_ptr failure, std::string_view operation) const {
  // Delegates to the free function and sends each of its lines to the log at Error level.
  return engine::describeFailure(failure, operation, [this](const std::string& line) { log(LogLevel::Error, line); });
}

void WalletEngine::requireSdk() const {
  if (!state_.sdkReady) throw EngineError(kSdkNotInitialized);
}

EngineStatus WalletEngine::getStatus() const {
  return {state_.sdkReady, state_.addressPrefix, state_.conn, state_.synced};
}

// Points into state_.wallets, so the pointer is invalid once the registry is rebuilt or an entry
// is erased.
const WalletSummary* WalletEngine::activeWallet() const {
  if (!state_.accountId) return nullptr;
  for (const WalletSummary& summary : state_.wallets) {
    if (summary.accountId == *state_.accountId) return &summary;
  }
  return nullptr;
}

void WalletEngine::log(LogLevel level, const std::string& line) const { deps_.log(level, line); }

}  // namespace tavro::engine
