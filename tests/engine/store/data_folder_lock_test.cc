// One program per data folder: a second holder is refused with the folder's
// name, and the lock goes with its holder however it ends (a SIGKILL leaves
// the file but no lock), never passing to programs the holder started.
#include "engine/store/data_folder_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "engine/engine_runtime.h"
#include "engine/engine_test_support.h"

namespace tavro::engine {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

// The first lock sits in std::optional so reset() can release it mid-test. The refusal's message
// must name the folder's path.
TEST(DataFolderLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  TempDir dir;
  std::optional<DataFolderLock> first(dir.path());
  try {
    DataFolderLock second(dir.path());
    FAIL() << "a second lock on the same folder was granted";
  } catch (const DataFolderInUse& error) {
    EXPECT_THAT(error.what(), HasSubstr("The wallet's data folder " + dir.path().string() + " is in use"));
  }
  first.reset();
  // Once the first holder is gone, a new lock on the same folder is granted.
  EXPECT_NO_THROW(DataFolderLock again(dir.path()));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "lock")) << "the file stays; only the lock goes";
}

// The forked child takes the lock, writes one byte to the pipe and sleeps in pause() until killed.
// The parent's blocking read ensures the lock is held before the refusal is checked.
TEST(DataFolderLock, AKilledHolderLeavesNoLockBehind) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    DataFolderLock lock(dir.path());
    char byte = 1;
    (void)!write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_THROW(DataFolderLock(dir.path()), DataFolderInUse);
  // SIGKILL skips the child's destructor. After waitpid, the lock must still be free.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_NO_THROW(DataFolderLock(dir.path())) << "a stale lock file must not keep the wallet from starting";
}

// A process spawned while the lock is held keeps running after lock.reset(), yet the folder must
// be lockable again. So the spawned child must not carry the lock with it.
TEST(DataFolderLock, ProgramsTheHolderStartsDoNotKeepIt) {
  TempDir dir;
  std::optional<DataFolderLock> lock(dir.path());
  pid_t child = 0;
  char sleepName[] = "sleep";
  char seconds[] = "30";
  char* argv[] = {sleepName, seconds, nullptr};
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  lock.reset();
  EXPECT_NO_THROW(DataFolderLock(dir.path())) << "a browser the wallet opened would hold the folder";
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(DataFolderLock, TheRuntimeTakesItBeforeOpeningTheStore) {
  TempDir dir;
  DataFolderLock otherProgram(dir.path());
  EngineRuntimeOptions options;
  options.dataDir = dir.path();
  options.dependencies.log = [](LogLevel, const std::string&) {};
  EXPECT_THROW(EngineRuntime refused(std::move(options)), DataFolderInUse);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "store.db")) << "the refused runtime opened nothing";
}

}  // namespace
}  // namespace tavro::engine
