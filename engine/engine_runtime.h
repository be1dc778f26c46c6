// The engine thread and what lives on it: one io_context (the engine's
// event thread), the KeyValueStore in the data folder and the WalletEngine.
//
// Construction locks the data folder (see data_folder_lock.h: a second
// program on the same folder gets DataFolderInUse), then opens the store and
// starts the thread; destruction stops the
// thread, joins it and drains the loop before the engine goes. Callers on
// other threads reach the engine only through post() and spawn(), never by
// touching it directly.
#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/store/data_folder_lock.h"
#include "engine/store/key_value_store.h"
#include "engine/wallet_engine.h"

namespace tavro::engine {

struct EngineRuntimeOptions {
  // The data folder; empty: $XDG_DATA_HOME/tavro-wallet, else
  // ~/.local/share/tavro-wallet. Created when absent.
  std::filesystem::path dataDir;
  // Web services and IPFS gateway of the devnet; empty: the build setting.
  std::string devnetWebOrigin;
  // The node when none is stored; none: the mainnet preset.
  std::optional<NodeSettings> fallbackNode;
  EngineDependencies dependencies;
};

// The default data folder from the environment (XDG_DATA_HOME, else HOME).
std::filesystem::path defaultDataDir();

// The engine's event loop, which can be drained: every handler still queued
// or waiting on a timer or a socket is destroyed without running, so that
// suspended coroutines end while what they refer to still exists.
class EngineLoop : public boost::asio::io_context {
 public:
  // Nothing runs on the loop afterwards; objects bound to it may still be
  // destroyed.
  void drain() { shutdown(); }
};

class EngineRuntime {
 public:
  explicit EngineRuntime(EngineRuntimeOptions options = {});
  ~EngineRuntime();
  EngineRuntime(const EngineRuntime&) = delete;
  EngineRuntime& operator=(const EngineRuntime&) = delete;

  const std::filesystem::path& dataDir() const { return dataDir_; }
  boost::asio::any_io_executor executor() { return io_.get_executor(); }

  // Only on the engine thread.
  WalletEngine& engine() { return *engine_; }
  KeyValueStore& store() { return *store_; }

  // Runs `task` on the engine thread.
  void post(std::function<void()> task) { boost::asio::post(io_, std::move(task)); }

  // Runs `operation(engine)` as a coroutine on the engine thread and calls
  // `done(error, result)` there when it finishes (error null on success).
  template <typename T, typename Operation, typename Done>
  void spawn(Operation operation, Done done) {
    boost::asio::co_spawn(
        io_, [this, operation = std::move(operation)]() mutable -> boost::asio::awaitable<T> {
          co_return co_await operation(*engine_);
        },
        std::move(done));
  }

  bool onEngineThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  // The companion of type T (an object living on the engine thread beside
  // the engine, such as the chat session), made by `make()` (a
  // std::shared_ptr<T>) on the first call and kept until the runtime ends:
  // companions go after the loop has drained and before the engine. Only on
  // the engine thread.
  template <typename T, typename Make>
  T& companion(Make make) {
    for (const auto& [type, kept] : companions_) {
      if (type == typeid(T)) return *static_cast<T*>(kept.get());
    }
    std::shared_ptr<T> made = make();
    companions_.emplace_back(typeid(T), made);
    return *made;
  }

 private:
  std::filesystem::path dataDir_;
  DataFolderLock folderLock_;  // taken before anything in the folder is opened; released last
  EngineLoop io_;
  std::unique_ptr<KeyValueStore> store_;
  std::unique_ptr<WalletEngine> engine_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> companions_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::thread thread_;
};

}  // namespace tavro::engine
