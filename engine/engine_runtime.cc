#include "engine/engine_runtime.h"

#include <cstdlib>
#include <iostream>

#include "engine/support/engine_error.h"
#include "sdk/error.h"
#include "tavro/build_settings.h"

namespace tavro::engine {

std::filesystem::path defaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "tavro-wallet";
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw EngineError(ErrorKind::Storage, "Could not find the data folder: HOME is not set.");
  return std::filesystem::path(home) / ".local" / "share" / "tavro-wallet";
}

namespace {

std::filesystem::path prepareDataDir(std::filesystem::path dir) {
  if (dir.empty()) dir = defaultDataDir();
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) throw EngineError(ErrorKind::Storage, "Could not create the data folder " + dir.string() + ": " + error.message());
  // Wallet data is for this user only.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                               error);
  return dir;
}

}  // namespace

EngineRuntime::EngineRuntime(EngineRuntimeOptions options)
    : dataDir_(prepareDataDir(std::move(options.dataDir))),
      folderLock_(dataDir_),
      store_(std::make_unique<KeyValueStore>(dataDir_ / "store.db")),
      engine_(std::make_unique<WalletEngine>(
          io_.get_executor(), *store_,
          EngineConfig{dataDir_,
                       options.devnetWebOrigin.empty() ? std::string(build::kDevnetWebOrigin)
                                                       : std::move(options.devnetWebOrigin),
                       sdk::kStoredPhraseKdfCost, options.fallbackNode.value_or(defaultNode())},
          std::move(options.dependencies))),
      work_(boost::asio::make_work_guard(io_)),
      thread_([this] {
        // A handler that lets an exception escape is a bug; report it and keep
        // the engine thread serving the others.
        while (true) {
          try {
            io_.run();
            return;
          } catch (const std::exception& error) {
            std::cerr << "[wallet] engine handler failed: " << error.what() << std::endl;
          }
        }
      }) {}

EngineRuntime::~EngineRuntime() {
  work_.reset();
  io_.stop();
  if (thread_.joinable()) thread_.join();
  // Coroutines still suspended (a send waiting for the node, say) end here,
  // while the engine and companions they refer to still exist; the screens
  // may be gone already, so nothing they do on the way out reaches them.
  engine_->dropListeners();
  io_.drain();
  companions_.clear();
  engine_.reset();
  store_.reset();
}

}  // namespace tavro::engine
