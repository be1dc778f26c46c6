// The dev server with --assets-dir: the front-end read from a folder with
// the embedded table's response rules, and no way out of that folder.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "host/core/asset_server.h"
#include "host/dev_server_process.h"

namespace tavro::host {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using asio::ip::tcp;

// The fixture's server is started with this TAVRO_DEV_TOKEN; none of the HTTP requests here need
// it.
constexpr char kToken[] = "assets-dir-token";
// kPage and kScript are written into dist/, and responses are compared byte for byte against them.
constexpr char kPage[] = "<!doctype html><div id=\"root\"></div>";
constexpr char kScript[] = "console.log('from the folder')";
// Written only outside dist/; no response body may ever contain it.
constexpr char kSecret[] = "secret outside the assets folder";

// Creates missing parent folders first, so nested paths such as dist/assets/app-1.js need a single
// call. The stream truncates and writes in binary, so the bytes served equal `text`.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// <base>/dist is served; <base>/secret.txt and <base>/private/ lie beside it
// and are reachable only through links planted in dist/.
class AssetsDirFolder {
 public:
  // The random suffix keeps parallel runs apart. Of the three links, out.txt points at a file
  // outside dist/ and outdir at a folder outside it; both must be refused. inside.js points at a
  // file inside dist/ and must be served.
  AssetsDirFolder() {
    std::random_device random;
    base_ = fs::temp_directory_path() / ("tavro-assets-dir-" + std::to_string(random()));
    writeFile(dist() / "index.html", kPage);
    writeFile(dist() / "assets" / "app-1.js", kScript);
    writeFile(dist() / "assets" / "app-1.css", "body{}");
    writeFile(base_ / "secret.txt", kSecret);
    writeFile(base_ / "private" / "secret.txt", kSecret);
    fs::create_symlink(base_ / "secret.txt", dist() / "out.txt");
    fs::create_directory_symlink(base_ / "private", dist() / "outdir");
    fs::create_symlink(dist() / "assets" / "app-1.js", dist() / "inside.js");
  }
  ~AssetsDirFolder() {
    // The error_code overload keeps a failed cleanup from throwing out of a destructor.
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  fs::path dist() const { return base_ / "dist"; }

 private:
  fs::path base_;
};

class DevServerAssetsDirTest : public ::testing::Test {
 protected:
  // Sends `target` exactly as given (no client-side path clean-up).
  http::response<http::string_body> get(const std::string& target, const std::string& host = "") {
    // Each call opens a new HTTP/1.1 connection and reads exactly one response.
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, host.empty() ? server.host() : host);
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response;
  }

  asio::io_context io;
  // Members are built in declaration order, so the folder and its files exist before the server
  // starts with --assets-dir. They are destroyed in reverse, so the server process is stopped
  // before the folder is removed.
  AssetsDirFolder folder;
  testing::DevServerProcess server{kToken, {"--assets-dir", folder.dist().string()}};
};

// `policy` says whether a Content-Security-Policy header is expected. The page carries it for
// "/?token=x", "/index.html" and "/settings", which has no file in dist/. Scripts and styles come
// without it. inside.js is served because its link target stays inside dist/.
TEST_F(DevServerAssetsDirTest, ServesTheFolderWithTheTablesRules) {
  const struct {
    const char* target;
    const char* body;
    const char* contentType;
    bool policy;
  } cases[] = {
      {"/?token=x", kPage, "text/html; charset=utf-8", true},
      {"/index.html", kPage, "text/html; charset=utf-8", true},
      {"/settings", kPage, "text/html; charset=utf-8", true},
      {"/assets/app-1.js", kScript, "text/javascript", false},
      {"/assets/app-1.css", "body{}", "text/css", false},
      {"/inside.js", kScript, "text/javascript", false},
  };
  for (const auto& c : cases) {
    auto response = get(c.target);
    EXPECT_EQ(response.result(), http::status::ok) << c.target;
    EXPECT_EQ(response.body(), c.body) << c.target;
    EXPECT_EQ(response[http::field::content_type], c.contentType) << c.target;
    EXPECT_EQ(response["Content-Security-Policy"], c.policy ? contentSecurityPolicyText() : "") << c.target;
  }
  // A Host header naming another host gets 403, even for the page.
  EXPECT_EQ(get("/", "evil.example:80").result(), http::status::forbidden);
}

TEST_F(DevServerAssetsDirTest, AFreshBuildShowsWithoutARestart) {
  // Overwrites the script after the server has started; the next GET must return the new bytes,
  // not the ones present at start.
  writeFile(folder.dist() / "assets" / "app-1.js", "console.log('rebuilt')");
  EXPECT_EQ(get("/assets/app-1.js").body(), "console.log('rebuilt')");
}

TEST_F(DevServerAssetsDirTest, NoPathLeavesTheFolder) {
  // Each target tries a different way out. They cover plain and nested "..", dots and slashes
  // percent-encoded in either letter case, a doubled leading slash, an encoded absolute path, both
  // planted links and an encoded NUL before a ".html" suffix.
  for (const char* target : {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt",
                             "/..%2fsecret.txt", "/assets/..%2F..%2Fsecret.txt", "//etc/passwd",
                             "/%2Fetc%2Fpasswd", "/out.txt", "/outdir/secret.txt", "/outdir",
                             "/assets/app-1.js%00.html"}) {
    auto response = get(target);
    // Every escape must answer 404; the body checks below also catch any leaked file text,
    // whatever the status.
    EXPECT_EQ(response.result(), http::status::not_found) << target;
    EXPECT_EQ(response.body().find(kSecret), std::string::npos) << target;
    EXPECT_EQ(response.body().find("root:"), std::string::npos) << target;
  }
}

TEST(DevServerAssetsDir, AMissingFolderStopsTheStart) {
  // A fixed name: if a leftover folder of that name existed, the final check would fail.
  const std::filesystem::path dataDir = std::filesystem::temp_directory_path() / "tavro-dev-never-created";
  const testing::ProgramRun run = testing::runDevServerToExit(
      {"--port", "0", "--data-dir", dataDir.string(), "--assets-dir", "/nonexistent/tavro-dist"});
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) != 0);
  // The whole output is exactly this one line, since runDevServerToExit captures stdout and stderr
  // together.
  EXPECT_EQ(run.output, "tavro-wallet-dev: not a folder: /nonexistent/tavro-dist\n");
  EXPECT_FALSE(std::filesystem::exists(dataDir)) << "stopped before the engine touched the data folder";
}

}  // namespace
}  // namespace tavro::host
