/*
 * Tests serveAsset and its helpers against tables of brotli-compressed entries, built the same way
 * as the shipped table. FixtureTable compresses each body and keeps the keys and bytes alive for
 * the AssetEntry views it hands out, and appTable builds one shared instance of it. The tests
 * cover how requests resolve to keys with a fallback to /index.html, decompression, and the
 * security policy, which is set only on HTML pages. They also cover failure when there is no page
 * or the stored bytes are damaged, and content types chosen by extension.
 */
#include "host/core/asset_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/error.h"

namespace tavro::host {
namespace {

// An asset table built the way the build step builds it: brotli-compressed
// bodies, keys beginning with "/".
class FixtureTable {
 public:
  explicit FixtureTable(std::vector<std::pair<std::string, std::string>> files) {
    for (auto& [key, body] : files) {
      // Asks brotli for the worst-case output size plus a margin, then shrinks the buffer to the
      // size actually written.
      size_t size = BrotliEncoderMaxCompressedSize(body.size()) + 16;
      std::string out(size, '\0');
      // Compresses at quality 9 with the default window and generic mode; size comes back as the
      // written length.
      EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                        body.size(),
                                        reinterpret_cast<const uint8_t*>(body.data()), &size,
                                        reinterpret_cast<uint8_t*>(out.data())));
      out.resize(size);
      keys_.push_back(key);
      stored_.push_back(std::move(out));
    }
    // Entries are built in a second pass, after keys_ and stored_ stop growing, so the pointers
    // they take cannot be moved by a later push_back.
    for (size_t i = 0; i < keys_.size(); ++i) {
      entries_.push_back({keys_[i], reinterpret_cast<const uint8_t*>(stored_[i].data()),
                          stored_[i].size()});
    }
  }
  // The span views entries_, so it is valid only while this table lives.
  std::span<const AssetEntry> table() const { return entries_; }

 private:
  std::vector<std::string> keys_;
  std::vector<std::string> stored_;
  std::vector<AssetEntry> entries_;
};

const FixtureTable& appTable() {
  // A function-local static, built once on first use and shared by every test. The image body is
  // given with its length so that its two trailing zero bytes are kept.
  static const FixtureTable table({
      {"/assets/tavro-mark-2T6eyL_P.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
      {"/assets/index-CjVV2TtA.css", "body{color:#2ee358}"},
      {"/index.html", "<!doctype html><div id=\"root\"></div>"},
      {"/assets/index-C1LkdZQM.js", "console.log(1)"},
      {"/docs.html", "docs page"},
      {"/guide/index.html", "guide page"},
      {"/a b.txt", "spaced"},
  });
  return table;
}

TEST(AssetServer, LookupFallsBackToThePage) {
  struct Case {
    const char* request;
    const char* servedKey;
  };
  // Queries are dropped and percent escapes decoded. /x tries x.html and then x/index.html, and a
  // key without its leading slash is still found. A malformed escape or an unknown path falls back
  // to /index.html.
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/settings", "/index.html"},
      {"/settings/", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/assets/index-CjVV2TtA.css", "/assets/index-CjVV2TtA.css"},
      {"/assets/index-C1LkdZQM.js?v=3", "/assets/index-C1LkdZQM.js"},
      {"/docs", "/docs.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"/a%20b.txt", "/a b.txt"},
      {"/assets/index%2DCjVV2TtA.css", "/assets/index-CjVV2TtA.css"},
      {"/a%2", "/index.html"},
      {"/%zz", "/index.html"},
      {"index.html", "/index.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serveAsset(appTable().table(), c.request).key, c.servedKey) << c.request;
  }
}

TEST(AssetServer, DecompressesTheBodyAndSetsThePolicyOnPagesOnly) {
  // The request resolves to the page, so the response carries the policy.
  AssetResponse page = serveAsset(appTable().table(), "/");
  EXPECT_EQ(page.body, "<!doctype html><div id=\"root\"></div>");
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  ASSERT_TRUE(page.contentSecurityPolicy.has_value());
  EXPECT_EQ(*page.contentSecurityPolicy, contentSecurityPolicyText());

  AssetResponse css = serveAsset(appTable().table(), "/assets/index-CjVV2TtA.css");
  EXPECT_EQ(css.body, "body{color:#2ee358}");
  EXPECT_EQ(css.contentType, "text/css");
  // Non-HTML responses carry no policy.
  EXPECT_FALSE(css.contentSecurityPolicy.has_value());

  AssetResponse png = serveAsset(appTable().table(), "/assets/tavro-mark-2T6eyL_P.png");
  // Binary bodies come back whole, embedded zeros included.
  EXPECT_EQ(png.body, std::string("\x89PNG\r\n\x1a\n\0\0", 10));
}

TEST(AssetServer, FailsWithoutAPage) {
  FixtureTable noPage({{std::string("/assets/app.js"), std::string("x")}});
  // An existing asset is still served; only requests that need the page fallback throw.
  EXPECT_EQ(serveAsset(noPage.table(), "/assets/app.js").body, "x");
  EXPECT_THROW(serveAsset(noPage.table(), "/"), Error);
  EXPECT_THROW(serveAsset(noPage.table(), "/settings"), Error);
  // An empty table throws even for the page key itself.
  EXPECT_THROW(serveAsset({}, "/index.html"), Error);
}

TEST(AssetServer, DamagedStoredBytesAreAnErrorNotGarbage) {
  static const uint8_t kGarbage[] = {0xff, 0xfe, 0x00, 0x13, 0x37};
  const AssetEntry table[] = {{"/index.html", kGarbage, sizeof kGarbage}};
  // Bytes that do not decompress throw instead of being served.
  EXPECT_THROW(serveAsset(table, "/"), Error);
}

TEST(AssetServer, PolicyTextIsExact) {
  EXPECT_EQ(contentSecurityPolicyText(),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src 'self'; font-src 'self' data:; worker-src 'self'; object-src 'none'; "
            "base-uri 'self'; frame-ancestors 'none'; form-action 'self'");
}

TEST(AssetServer, ContentTypesByExtension) {
  // The type comes from the last extension, matched case-insensitively. .gz, names without an
  // extension, and a dot that appears only in a folder name all get octet-stream.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/app-1.js", "text/javascript"},
      {"/assets/app-1.css", "text/css"},
      {"/assets/module.wasm", "application/wasm"},
      {"/assets/font.woff2", "font/woff2"},
      {"/assets/logo.png", "image/png"},
      {"/LOGO.PNG", "image/png"},
      {"/icon.svg", "image/svg+xml"},
      {"/data.json", "application/json"},
      {"/favicon.ico", "image/x-icon"},
      {"/robots.txt", "text/plain; charset=utf-8"},
      {"/archive.tar.gz", "application/octet-stream"},
      {"/folder.v2/README", "application/octet-stream"},
      {"/noextension", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(contentTypeFor(key), type) << key;
}

}  // namespace
}  // namespace tavro::host
