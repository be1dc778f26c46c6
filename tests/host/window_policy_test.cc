#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "host/core/download_path.h"
#include "host/core/link_policy.h"

namespace tavro::host {
namespace {

namespace fs = std::filesystem;

TEST(LinkPolicy, KeepsTheAppInTheViewAndSendsClickedWebLinksToTheBrowser) {
  struct Case {
    const char* uri;
    bool newWindow;
    bool userGesture;
    LinkAction action;
  };
  const Case cases[] = {
      {"tavro://app/index.html", false, false, LinkAction::kLoadInView},
      {"tavro://app", false, false, LinkAction::kLoadInView},
      {"tavro://app/?token=x", false, false, LinkAction::kLoadInView},
      {"blob:tavro://app/5f0c2a5e-1d2b-4e43-9a57-0d9a4f1b7c11", false, true, LinkAction::kLoadInView},
      {"about:blank", false, false, LinkAction::kLoadInView},
      {"tavro://app/index.html", true, true, LinkAction::kRefuse},
      {"tavro://app.evil.example/x", false, true, LinkAction::kRefuse},
      {"tavro://other/index.html", false, true, LinkAction::kRefuse},
      {"https://api.tavro.network/tx/ab12", true, true, LinkAction::kOpenInBrowser},
      {"https://example.org/", false, true, LinkAction::kOpenInBrowser},
      {"HTTP://example.org/", false, true, LinkAction::kOpenInBrowser},
      // The page's own script, without a click, opens nothing outside.
      {"https://example.org/", true, false, LinkAction::kRefuse},
      {"https://example.org/", false, false, LinkAction::kRefuse},
      {"file:///etc/passwd", false, true, LinkAction::kRefuse},
      {"javascript:alert(1)", true, true, LinkAction::kRefuse},
      {"data:text/html,<b>x</b>", true, true, LinkAction::kRefuse},
      {"mailto:someone@example.org", true, true, LinkAction::kRefuse},
      {"blob:https://example.org/x", false, true, LinkAction::kRefuse},
      {"smb://host/share", true, true, LinkAction::kRefuse},
      {"no-scheme", false, true, LinkAction::kRefuse},
  };
  for (const Case& c : cases) {
    // Printing all three inputs matters because the same URI maps to different actions depending
    // on the two flags.
    EXPECT_EQ(classifyLink(c.uri, c.newWindow, c.userGesture), c.action)
        << c.uri << " new window " << c.newWindow << " gesture " << c.userGesture;
  }
}

// The page shows links of other schemes as text; the host must open exactly
// the schemes the page offers as links.
TEST(LinkPolicy, PageAndHostShareOneSchemeList) {
  // The path climbs from the test data folder to the UI sources, so the test reads the very file
  // the page ships.
  std::ifstream in(fs::path(TAVRO_TEST_DATA_DIR) / ".." / ".." / "ui" / "src" / "host" / "outside-link-schemes.json");
  ASSERT_TRUE(in) << "cannot read the page's scheme list";
  const nlohmann::json page = nlohmann::json::parse(in);
  std::set<std::string> pageSchemes, hostSchemes;
  for (const auto& scheme : page.at("schemes")) pageSchemes.insert(scheme.get<std::string>());
  // Comparing sets makes the check ignore order and duplicates in both lists.
  for (std::string_view scheme : kOutsideLinkSchemes) hostSchemes.emplace(scheme);
  EXPECT_EQ(pageSchemes, hostSchemes);
}

class DownloadPath : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("download-path-test-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  void touch(const char* name) { std::ofstream(folder_ / name) << "x"; }
  fs::path folder_;
};

// The counter goes up until the name is free: "(1)", then "(2)".
TEST_F(DownloadPath, NeverNamesAnExistingFile) {
  EXPECT_EQ(uniqueDownloadPath(folder_, "tavro-wallet-backup.txt"), folder_ / "tavro-wallet-backup.txt");
  touch("tavro-wallet-backup.txt");
  EXPECT_EQ(uniqueDownloadPath(folder_, "tavro-wallet-backup.txt"), folder_ / "tavro-wallet-backup (1).txt");
  touch("tavro-wallet-backup (1).txt");
  EXPECT_EQ(uniqueDownloadPath(folder_, "tavro-wallet-backup.txt"), folder_ / "tavro-wallet-backup (2).txt");

  touch("README");
  // A name without an extension, or one starting with a dot, gets the suffix at its end.
  EXPECT_EQ(uniqueDownloadPath(folder_, "README"), folder_ / "README (1)");
  touch(".profile");
  EXPECT_EQ(uniqueDownloadPath(folder_, ".profile"), folder_ / ".profile (1)");
  // A folder and a dangling symbolic link both count as taken, so the name is never reused for
  // them.
  fs::create_directory(folder_ / "notes.txt");
  EXPECT_EQ(uniqueDownloadPath(folder_, "notes.txt"), folder_ / "notes (1).txt");
  fs::create_symlink(folder_ / "nowhere", folder_ / "dangling.txt");
  EXPECT_EQ(uniqueDownloadPath(folder_, "dangling.txt"), folder_ / "dangling (1).txt");
}

TEST_F(DownloadPath, StaysInsideTheFolder) {
  // Backslashes count as separators too. Names that reduce to nothing, "..", or a folder path
  // become "download".
  const std::pair<const char*, const char*> cases[] = {
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\evil.txt", "evil.txt"},
      {"..", "download"},
      {"", "download"},
      {"folder/", "download"},
  };
  for (const auto& [suggested, name] : cases) {
    EXPECT_EQ(uniqueDownloadPath(folder_, suggested), folder_ / name) << suggested;
  }
}

}  // namespace
}  // namespace tavro::host
