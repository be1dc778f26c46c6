/*
 * Covers the helpers behind copying and saving secrets. secretCopyText takes a non-empty string
 * "text" of at most kMaxSecretCopyBytes and throws Error otherwise. walletOpenInPush reads
 * state.isOpen from a pushed event and yields nullopt for anything unreadable. lockedBetween
 * reports a lock only for an open-to-closed change. writeOwnerOnlyFile creates a 0600 file without
 * replacing or following an existing entry, adding " (1)" to the name instead. secretFileRequest
 * needs a fileName and a text within kMaxSecretFileBytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/core/secret_copy.h"
#include "host/core/secret_file.h"
#include "sdk/error.h"

namespace tavro::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(SecretCopy, TakesOnlyASensibleText) {
  EXPECT_EQ(secretCopyText(json{{"text", "alpha beta"}}), "alpha beta");
  EXPECT_EQ(secretCopyText(json{{"text", std::string(kMaxSecretCopyBytes, 'a')}}).size(), kMaxSecretCopyBytes);
  // Each entry fails for a different reason: empty, one byte over the limit, far over it, not a
  // string, "text" missing, or not an object.
  const json refused[] = {
      json{{"text", ""}},
      json{{"text", std::string(kMaxSecretCopyBytes + 1, 'a')}},
      json{{"text", std::string(10 * 1024 * 1024, 'a')}},
      json{{"text", 12}},
      json::object(),
      json::array(),
  };
  for (const json& args : refused) EXPECT_THROW(secretCopyText(args), Error) << args.dump().substr(0, 40);
}

TEST(SecretCopy, ClearsWhenTheOpenWalletLocks) {
  const auto push = [](const char* isOpen) {
    return std::string(R"({"event":"state","state":{"isOpen":)") + isOpen + "}}";
  };
  EXPECT_EQ(walletOpenInPush(push("true")), true);
  EXPECT_EQ(walletOpenInPush(push("false")), false);
  // Covers an empty body, broken JSON, a missing state, a non-boolean isOpen and a non-object
  // root.
  for (const char* unreadable : {"", "{", R"({"event":"state"})", R"({"state":{"isOpen":"yes"}})", "[]"}) {
    EXPECT_EQ(walletOpenInPush(unreadable), std::nullopt) << unreadable;
  }

  EXPECT_TRUE(lockedBetween(true, false));
  // Copied during onboarding, before any wallet was open: not a lock.
  EXPECT_FALSE(lockedBetween(false, false));
  // An unknown earlier state, or an unknown later one, never counts as a lock.
  EXPECT_FALSE(lockedBetween(std::nullopt, false));
  EXPECT_FALSE(lockedBetween(true, true));
  EXPECT_FALSE(lockedBetween(true, std::nullopt));
}

class SecretFile : public testing::Test {
 protected:
  void SetUp() override {
    // The folder name has no test name in it; SetUp removes any previous contents, so each test
    // starts empty.
    folder_ = fs::temp_directory_path() / ("secret-file-test-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // With no umask bits set, a 0600 result can only come from the mode the writer itself asks
    // for.
    oldMask_ = ::umask(0);  // the loosest a user could have
  }
  void TearDown() override {
    ::umask(oldMask_);
    fs::remove_all(folder_);
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static unsigned modeOf(const fs::path& path) {
    struct stat info {};
    // lstat reports on a symbolic link itself rather than its target, and 07777 keeps only the
    // permission bits.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }
  fs::path folder_;
  mode_t oldMask_ = 0;
};

TEST_F(SecretFile, IsReadableByTheUserAloneAndNeverReplacesAFile) {
  const fs::path first = writeOwnerOnlyFile(folder_, "tavro-recovery-phrase.txt", "one two\r\n");
  EXPECT_EQ(first, folder_ / "tavro-recovery-phrase.txt");
  EXPECT_EQ(modeOf(first), 0600u);
  EXPECT_EQ(read(first), "one two\r\n");

  // The second write gets the " (1)" name and leaves the first file's content untouched.
  const fs::path second = writeOwnerOnlyFile(folder_, "tavro-recovery-phrase.txt", "three\r\n");
  EXPECT_EQ(second, folder_ / "tavro-recovery-phrase (1).txt");
  EXPECT_EQ(read(first), "one two\r\n");
  EXPECT_EQ(modeOf(second), 0600u);
}

TEST_F(SecretFile, DoesNotFollowALinkLeftInItsPlace) {
  const fs::path elsewhere = folder_ / "elsewhere.txt";
  // The link points to a file that does not exist; following it would create "elsewhere.txt".
  fs::create_symlink(elsewhere, folder_ / "tavro-recovery-phrase.txt");
  const fs::path saved = writeOwnerOnlyFile(folder_, "tavro-recovery-phrase.txt", "secret");
  EXPECT_EQ(saved, folder_ / "tavro-recovery-phrase (1).txt");
  EXPECT_FALSE(fs::exists(elsewhere));
}

TEST_F(SecretFile, FailsWithoutAFolderAndRefusesAnOversizedText) {
  EXPECT_THROW(writeOwnerOnlyFile(folder_ / "missing", "a.txt", "x"), Error);
  EXPECT_THROW(secretFileRequest(json{{"fileName", "a.txt"}, {"text", std::string(kMaxSecretFileBytes + 1, 'a')}}),
               Error);
  EXPECT_THROW(secretFileRequest(json{{"text", "x"}}), Error);
  const SecretFileRequest request = secretFileRequest(json{{"fileName", "a.txt"}, {"text", "x"}});
  EXPECT_EQ(request.fileName, "a.txt");
  EXPECT_EQ(request.text, "x");
}

}  // namespace
}  // namespace tavro::host
