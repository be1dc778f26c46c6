/*
 * Checks how an escrow cert is cleaned, validated and written to disk. normalizeEscrowCert trims
 * the surrounding white space, including the Unicode spaces in the table, and lower-cases the
 * text. It rejects anything that is not 128 hex digits, always with the same message.
 * saveEscrowCert validates first, then asks a callback for the target path, where an empty
 * optional means cancel, and writes one line. writeEscrowCertFile turns every write failure into
 * one message. Each test works in a fresh temporary folder named from the process id and the test
 * name, so the tests never share files.
 */
#include "host/core/escrow_cert_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sdk/error.h"

namespace tavro::host {
namespace {

namespace fs = std::filesystem;

// Holds 64 + 32 + 32 = 128 lower-case hex characters: the normalized form that every accepted
// input must come back as, and the content every written file must carry.
const std::string kCert = std::string(64, 'a') + std::string(32, '0') + "0123456789abcdef0123456789abcdef";

// The cast to unsigned char keeps toupper's argument in its defined range for bytes above 127.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Opens in binary mode so the byte count checked below (129) includes the trailing newline exactly
// as written.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives back the Error's message, or "(no error)" when nothing throws, so a missing throw shows up
// as a mismatch in EXPECT_EQ. Exceptions of other types are not caught here.
std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

class EscrowCertSave : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("escrow-cert-test-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The read-only test takes write permission from the folder; without restoring it, remove_all
    // could not delete the folder's entries.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }
  size_t fileCount() const {
    // Counts the folder's entries, so a leftover temporary file from an atomic write would raise
    // the count.
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }
  fs::path folder_;
};

TEST_F(EscrowCertSave, NormalizesWhiteSpaceAndCase) {
  // Each input must normalize to kCert: leading and trailing white space of the kinds in the
  // labels is dropped, and upper case is lowered.
  const std::pair<std::string, const char*> accepted[] = {
      {kCert, "plain"},
      {"  " + kCert + "  ", "spaces"},
      {"\t" + kCert + "\t", "tabs"},
      {"\n" + kCert + "\r\n", "line breaks"},
      {upper(kCert), "upper case"},
      {"\xc2\xa0" + kCert + "\xe3\x80\x80", "no-break space and ideographic space"},
      {"\xe2\x80\xa8 " + upper(kCert) + " \xe2\x80\x89", "line separator and thin space"},
  };
  for (const auto& [input, label] : accepted) {
    EXPECT_EQ(normalizeEscrowCert(input), kCert) << label;
  }
}

TEST_F(EscrowCertSave, RejectsAnythingButExactly128HexDigits) {
  // Only exactly 128 hex characters after trimming pass. An "0x" prefix is refused even when the
  // total length is 128, and so is inner white space or a byte-order mark.
  const std::pair<std::string, const char*> rejected[] = {
      {kCert.substr(1), "127 characters"},
      {kCert + "a", "129 characters"},
      {"0x" + kCert.substr(2), "0x prefix, 128 long"},
      {"0x" + kCert, "0x prefix, 130 long"},
      {kCert.substr(0, 127) + "g", "non-hex letter"},
      {kCert.substr(0, 64) + " " + kCert.substr(65), "inner space"},
      {"", "empty"},
      {"   \n", "white space only"},
      {"\xef\xbb\xbf" + kCert, "byte-order mark is not white space"},
      {kCert.substr(0, 126) + "\xc3\xa9", "non-ASCII within 128 bytes"},
  };
  for (const auto& [text, label] : rejected) {
    const std::string& input = text;  // clang 14 cannot capture structured bindings
    EXPECT_EQ(errorOf([&] { normalizeEscrowCert(input); }), "escrow cert is not 128 hex characters")
        << label;
  }
}

// 129 bytes is 128 hex characters plus one newline. The flag proves that the path callback was
// consulted.
TEST_F(EscrowCertSave, WritesOneLowerCaseLineOf129Bytes) {
  const fs::path target = folder_ / "escrow.cert";
  bool asked = false;
  EXPECT_TRUE(saveEscrowCert(" " + upper(kCert) + "\n", [&]() -> std::optional<fs::path> {
    asked = true;
    return target;
  }));
  EXPECT_TRUE(asked);
  const std::string content = readFile(target);
  EXPECT_EQ(content.size(), 129u);
  EXPECT_EQ(content, kCert + "\n");
  EXPECT_EQ(fileCount(), 1u) << "no temporary file left behind";
}

TEST_F(EscrowCertSave, ReplacesAnExistingFile) {
  const fs::path target = folder_ / "escrow.cert";
  // A longer existing file must be replaced whole, so no tail of the 4000 'x' bytes may remain
  // after the 129 new ones.
  std::ofstream(target) << std::string(4000, 'x');
  EXPECT_TRUE(saveEscrowCert(kCert, [&] { return std::optional<fs::path>(target); }));
  EXPECT_EQ(readFile(target), kCert + "\n");
}

TEST_F(EscrowCertSave, CancelWritesNothing) {
  // A callback that returns no path cancels the save: the result is false and nothing is created.
  EXPECT_FALSE(saveEscrowCert(kCert, [] { return std::optional<fs::path>(); }));
  EXPECT_EQ(fileCount(), 0u);
}

// Validation runs before the callback, so an invalid cert never opens the dialog.
TEST_F(EscrowCertSave, InvalidCertFailsBeforeTheDialog) {
  bool asked = false;
  EXPECT_EQ(errorOf([&] {
              saveEscrowCert("0x" + kCert, [&] {
                asked = true;
                return std::optional<fs::path>(folder_ / "escrow.cert");
              });
            }),
            "escrow cert is not 128 hex characters");
  EXPECT_FALSE(asked);
  EXPECT_EQ(fileCount(), 0u);
}

TEST_F(EscrowCertSave, WriteFailuresCarryOneMessage) {
  // A target whose parent folder does not exist, and a target that is itself a folder, must fail
  // with the same message.
  const fs::path missingFolder = folder_ / "missing" / "escrow.cert";
  const fs::path aFolder = folder_ / "taken";
  fs::create_directories(aFolder / "inside");
  for (const fs::path& target : {missingFolder, aFolder}) {
    EXPECT_EQ(errorOf([&] { writeEscrowCertFile(target, kCert); }), "Could not save escrow.cert.")
        << target;
  }
  EXPECT_TRUE(fs::is_directory(aFolder / "inside")) << "a folder is never replaced";
  // The single entry left is the "taken" folder itself.
  EXPECT_EQ(fileCount(), 1u) << "no temporary file left behind";
}

TEST_F(EscrowCertSave, ReadOnlyFolderIsAnError) {
  // Root ignores permission bits, so the write would succeed and the test could not observe the
  // failure.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(errorOf([&] { writeEscrowCertFile(folder_ / "escrow.cert", kCert); }),
            "Could not save escrow.cert.");
}

}  // namespace
}  // namespace tavro::host
