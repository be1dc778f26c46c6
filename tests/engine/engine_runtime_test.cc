/*
 * Checks how the runtime picks its default data folder from XDG_DATA_HOME and HOME, falling back
 * to HOME when XDG_DATA_HOME is not absolute. It also checks that, in an explicit folder, the
 * runtime creates its store, runs spawned coroutines and posted tasks on its own engine thread,
 * and reports results through completion callbacks. ScopedEnv restores each variable at the end of
 * its block, so the cases do not leak into one another.
 */
#include "engine/engine_runtime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "engine/engine_test_support.h"

namespace tavro::engine {
namespace {

using testing::TempDir;

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  // The old value is copied into a std::string because the pointer from getenv may not survive the
  // setenv that follows. A null value unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // Restores the earlier value, or removes the variable if it had none. name_ is only a pointer,
  // so the name must outlive the object; string literals do.
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(EngineRuntime, DataFolderFromTheEnvironment) {
  TempDir dir;
  {
    ScopedEnv xdg("XDG_DATA_HOME", (dir.path() / "xdg").c_str());
    EXPECT_EQ(defaultDataDir(), dir.path() / "xdg" / "tavro-wallet");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", dir.path().c_str());
    EXPECT_EQ(defaultDataDir(), dir.path() / ".local" / "share" / "tavro-wallet");
  }
  {
    // A relative XDG_DATA_HOME is ignored, so the folder is built from HOME as in the previous
    // block.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/path");  // not absolute: ignored
    ScopedEnv home("HOME", dir.path().c_str());
    EXPECT_EQ(defaultDataDir(), dir.path() / ".local" / "share" / "tavro-wallet");
  }
}

TEST(EngineRuntime, RunsTheEngineOnItsOwnThreadInAnExplicitFolder) {
  TempDir dir;
  std::filesystem::path dataDir = dir.path() / "nested" / "data";
  EngineRuntimeOptions options;
  options.dataDir = dataDir;
  options.dependencies.log = [](LogLevel, const std::string&) {};
  EngineRuntime runtime(std::move(options));
  // store.db exists straight after construction, so the runtime creates the nested folders itself.
  EXPECT_TRUE(std::filesystem::exists(dataDir / "store.db"));
  EXPECT_EQ(runtime.engine().config().devnetWebOrigin, "http://127.0.0.1:8080");

  std::promise<std::pair<bool, bool>> result;
  runtime.spawn<bool>(
      [](WalletEngine& engine) -> boost::asio::awaitable<bool> {
        co_await engine.init();
        co_return engine.isInitialized();
      },
      [&](std::exception_ptr error, bool initialized) { result.set_value({!error, initialized}); });
  EXPECT_EQ(result.get_future().get(), std::make_pair(true, true));

  std::promise<bool> onEngineThread;
  runtime.post([&] { onEngineThread.set_value(runtime.onEngineThread()); });
  EXPECT_TRUE(onEngineThread.get_future().get());
  // Called from the test thread, the same check gives false.
  EXPECT_FALSE(runtime.onEngineThread());
}

}  // namespace
}  // namespace tavro::engine
