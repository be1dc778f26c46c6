// Secrets in memory: wiping reaches the whole buffer, and the text an open
// wallet holds sits in pages kept out of swap and out of core dumps.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "sdk/locked_text.h"
#include "sdk/secure_memory.h"

namespace tavro::sdk {
namespace {

// AddressSanitizer answers mlock with success and does nothing (it would
// lock its shadow memory too), so the kernel's word is only asked without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMlockReachesTheKernel = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMlockReachesTheKernel = false;
#else
constexpr bool kMlockReachesTheKernel = true;
#endif
#else
constexpr bool kMlockReachesTheKernel = true;
#endif

TEST(SecureWipe, ClearsTheWholeBufferNotOnlyTheCurrentText) {
  std::string text;
  text.reserve(100);
  text = std::string(80, 's');  // a secret, then a shorter text in the same buffer
  text = "short";
  const char* buffer = text.data();
  const size_t capacity = text.capacity();
  ASSERT_GE(capacity, 80u);
  secureWipe(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.data(), buffer) << "wiped where it lies, not moved";
  EXPECT_TRUE(std::all_of(buffer, buffer + 80, [](char c) { return c == 0; }));
}

// The VmFlags of the mapping that holds `address` (from /proc/self/smaps).
std::string mappingFlags(const void* address) {
  const auto where = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-') inside = start <= where && where < end;
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return {};
}

TEST(LockedText, HoldsTheTextInLockedPagesLeftOutOfCoreDumps) {
  const std::string secret = "correct horse battery staple";
  LockedText text(secret);
  EXPECT_EQ(text.view(), secret);
  const std::string flags = mappingFlags(text.view().data());
  ASSERT_FALSE(flags.empty());
  EXPECT_TRUE(text.isExcludedFromDumps());
  EXPECT_NE(flags.find(" dd"), std::string::npos) << flags;
  if (text.isLocked() && kMlockReachesTheKernel) {
    EXPECT_NE(flags.find(" lo"), std::string::npos) << flags;
  }

  LockedText copy = text;
  EXPECT_EQ(copy, secret);
  EXPECT_NE(copy.view().data(), text.view().data()) << "a copy has pages of its own";
  LockedText moved = std::move(copy);
  EXPECT_EQ(moved, secret);
  EXPECT_TRUE(copy.empty());  // NOLINT: moved-from is empty by contract

  const char* bytes = text.view().data();
  text.clear();
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(std::all_of(bytes, bytes + secret.size(), [](char c) { return c == 0; }));
}

TEST(LockedText, AWalletStillOpensWhereMemoryCannotBeLocked) {
  // A child with no lockable memory (a privileged one may lock regardless).
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit none{0, 0};
    if (setrlimit(RLIMIT_MEMLOCK, &none) != 0) _exit(3);
    LockedText text("a password");
    const bool held = text == "a password";
    if (!held) _exit(1);
    _exit(text.isLocked() ? 2 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "this process may lock memory beyond its limit";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the text is held even when its pages are not locked";
}

}  // namespace
}  // namespace tavro::sdk
