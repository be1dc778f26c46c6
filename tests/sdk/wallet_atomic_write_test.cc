// A process killed while rewriting the wallet file leaves the old or the new
// file, never a broken one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "sdk/wallet/wallet_store.h"
#include "wallet_fixture.h"

namespace tavro::sdk::testing {
namespace {

TEST_F(WalletTest, KilledWriterNeverLeavesABrokenFile) {
  auto wallet = makeWallet();
  AccountDescriptor account = createWithAccount(*wallet);
  run(wallet->stop());

  std::mt19937 random(12345);
  uint32_t lastIndex = 0;
  for (int round = 0; round < 10; ++round) {
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child rewrites the file as fast as it can until it is killed,
      // and says so once its first rewrite is complete.
      close(started[0]);
      try {
        wallet::WalletStore store(dir, 1, 8 * 1024);
        store.open("main", kPassword);
        store.nextAddressIndex(account.accountId, wallet::Chain::Receive);
        if (write(started[1], "w", 1) != 1) _exit(4);
        for (;;) store.nextAddressIndex(account.accountId, wallet::Chain::Receive);
      } catch (...) {
        _exit(3);
      }
    }
    close(started[1]);
    // Opening the store takes its key derivation first, however slow the
    // build; the kill falls among the rewrites that follow.
    char ready = 0;
    ASSERT_EQ(read(started[0], &ready, 1), 1) << "the writer failed before its first rewrite in round " << round;
    close(started[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own in round " << round;

    wallet::WalletStore store(dir, 1, 8 * 1024);
    ASSERT_NO_THROW(store.open("main", kPassword)) << "round " << round;
    uint32_t index = store.account(account.accountId).receiveIndex;
    EXPECT_GE(index, lastIndex) << "round " << round;
    lastIndex = index;
  }
  EXPECT_GT(lastIndex, 0u) << "the writer never completed a write";
  // Opening cleared the temporary files the killed writers left.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"main"});
}

}  // namespace
}  // namespace tavro::sdk::testing
