// The devnet's controls and faucet form answer this machine's own tools only:
// a cross-site request (foreign Origin, a rebound Host name, no token, a form
// body) is refused and changes nothing; the devnet's own requests pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "devnet/control_guard.h"
#include "devnet/devnet_process.h"
#include "sdk/error.h"
#include "sdk/keys.h"

namespace tavro::devnet {
namespace {

using ::testing::HasSubstr;
using testing::DevnetProcess;
using testing::httpRequest;
using testing::rawHttpRequest;

TEST(ControlGuard, LoopbackHostsAndOriginsOnly) {
  // Host matching is expected to ignore case ("LocalHost:1") and to accept the bracketed IPv6
  // loopback address with or without a port.
  for (const char* host : {"127.0.0.1", "127.0.0.1:8080", "localhost", "LocalHost:1", "[::1]", "[::1]:8080"}) {
    EXPECT_TRUE(isLoopbackHost(host)) << host;
  }
  for (const char* host : {"", "evil.example", "evil.example:8080", "127.0.0.1.evil.example", "localhost.evil",
                           "127.0.0.2", "0.0.0.0", "127.0.0.1:80x", "127.0.0.1:", "[::1]x", "localhost:8080:1"}) {
    EXPECT_FALSE(isLoopbackHost(host)) << host;
  }
  for (const char* origin : {"http://127.0.0.1:8080", "http://localhost:1420", "HTTP://[::1]"}) {
    EXPECT_TRUE(isLoopbackOrigin(origin)) << origin;
  }
  // The opaque origin "null", https even to a loopback host, an empty host, the file scheme and an
  // origin carrying a path are all expected to fail.
  for (const char* origin : {"null", "https://evil.example", "http://evil.example", "https://127.0.0.1:8080",
                             "http://127.0.0.1.evil.example", "http://", "file://", "http://127.0.0.1/path"}) {
    EXPECT_FALSE(isLoopbackOrigin(origin)) << origin;
  }
}

// Each case starts from a passing request and changes or drops one header, so the expected status
// isolates one rule. Host, origin or token failures give 403, a non-JSON content type gives 415,
// and 0 means the guard returned nothing.
TEST(ControlGuard, AChangeNeedsALocalJsonRequestWithTheToken) {
  // 32 characters, the length controlToken gives a random token in the next test.
  const std::string token = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* what;
    HttpRequest request;
    unsigned refusedWith;  // 0: passes
  };
  // Header names are written in lower case here, so the guard is expected to look them up by their
  // lower-cased names.
  const std::map<std::string, std::string> good{
      {"host", "127.0.0.1:8080"}, {"content-type", "application/json"}, {"x-devnet-token", token}};
  // Copies the passing headers and overwrites one, or adds it when the passing set lacks it, as
  // for "origin".
  auto with = [&](std::string name, std::string value) {
    auto headers = good;
    headers[name] = value;
    return headers;
  };
  auto without = [&](const std::string& name) {
    auto headers = good;
    headers.erase(name);
    return headers;
  };
  // GET /devnet/status passes without a token but is still refused on a foreign Host, so reads
  // skip only the token check. The content type is matched without regard to case and may carry
  // parameters, but "application/json" inside a parameter does not count. The wrong token has the
  // right length and the prefix does not, so the guard must compare both length and content.
  const Case cases[] = {
      {"the devnet's own tool", {"POST", "/devnet/mine", "{}", good}, 0},
      {"a local page", {"POST", "/devnet/mine", "{}", with("origin", "http://localhost:1420")}, 0},
      {"json with a charset", {"POST", "/devnet/mine", "{}", with("content-type", "Application/JSON; charset=utf-8")}, 0},
      {"status without a token", {"GET", "/devnet/status", "", without("x-devnet-token")}, 0},
      {"a foreign origin", {"POST", "/devnet/mine", "{}", with("origin", "https://evil.example")}, 403},
      {"an opaque origin", {"POST", "/devnet/mine", "{}", with("origin", "null")}, 403},
      {"a rebound host name", {"POST", "/devnet/mine", "{}", with("host", "evil.example:8080")}, 403},
      {"status on a rebound host name", {"GET", "/devnet/status", "", with("host", "evil.example")}, 403},
      {"no host", {"POST", "/devnet/mine", "{}", without("host")}, 403},
      {"no token", {"POST", "/devnet/mine", "{}", without("x-devnet-token")}, 403},
      {"a wrong token", {"POST", "/devnet/mine", "{}", with("x-devnet-token", token.substr(1) + "0")}, 403},
      {"a prefix of the token", {"POST", "/devnet/mine", "{}", with("x-devnet-token", token.substr(0, 8))}, 403},
      {"a form body", {"POST", "/devnet/mine", "{}", with("content-type", "application/x-www-form-urlencoded")}, 415},
      {"a text body", {"POST", "/devnet/mine", "{}", with("content-type", "text/plain")}, 415},
      {"json as a suffix", {"POST", "/devnet/mine", "{}", with("content-type", "text/plain; x=application/json")}, 415},
      {"no content type", {"POST", "/devnet/mine", "{}", without("content-type")}, 415},
  };
  // A refusal carries its status. Mapping "no refusal" to 0 lets one EXPECT_EQ cover the passing
  // and the refused cases.
  for (const Case& c : cases) {
    auto refused = refuseControlRequest(c.request, token);
    EXPECT_EQ(refused ? refused->status : 0u, c.refusedWith) << c.what;
  }
  // When the devnet's own token is empty, a request that otherwise matches the first passing case
  // is still expected to be refused.
  EXPECT_TRUE(refuseControlRequest({"POST", "/devnet/mine", "{}", good}, "")) << "a devnet without a token refuses all";
}

// A null argument asks for a random token of 32 characters, and two calls must differ. A plain
// chosen token comes back unchanged, while empty, short, spaced, quoted or line-broken ones throw.
// The token is later embedded in a header line and in a quoted HTML value attribute.
TEST(ControlGuard, TheTokenIsRandomUnlessAPlainOneIsChosen) {
  EXPECT_EQ(controlToken(nullptr).size(), 32u);
  EXPECT_NE(controlToken(nullptr), controlToken(nullptr));
  EXPECT_EQ(controlToken("chosen-by-a-test_1"), "chosen-by-a-test_1");
  for (const char* bad : {"", "short", "has a space in it ok", "quote\"in-the-token-text", "line\nbreak-in-the-token"}) {
    EXPECT_THROW(controlToken(bad), Error) << bad;
  }
}

// The request a web page could make the developer's browser send.
std::string crossSiteRequest(uint16_t port, const std::string& target, const std::string& headers,
                             const std::string& body) {
  // Host is fixed to the loopback address and port, so these requests differ from a local tool's
  // only by the headers passed in. Each header line must end in CRLF, because the block is pasted
  // between Host and Content-Length.
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The refused requests are sent first, and the DAA score is compared before and after them. Then
// the same body with a loopback origin, the token and JSON is sent, showing it does mine when
// allowed. With --block-ms 0, the unchanged-score check depends on no block being made except
// through the mine control.
TEST(DevnetControls, ACrossSitePostIsRefusedAndChangesNothing) {
  DevnetProcess devnet({"--block-ms", "0"});
  const uint16_t port = devnet.httpPort();
  // Header lines are built once, each with its trailing CRLF, so they can be concatenated in any
  // order.
  const std::string token = "X-Devnet-Token: " + testing::controlToken() + "\r\n";
  const std::string json = "Content-Type: application/json\r\n";
  const std::string mine = R"({"blocks":5})";
  // The read goes through httpRequest, which sends the token and a loopback Host, so the read
  // itself passes the guard.
  auto daaScore = [&] { return httpRequest(port, "GET", "/devnet/status").json()["virtualDaaScore"]; };
  const auto before = daaScore();

  struct Case {
    const char* what;
    std::string request;
    unsigned status;
  };
  // The first case is what a plain HTML form from another site can send: a foreign origin,
  // text/plain and no token. It gets 403 rather than 415, so the origin and token refusal wins
  // over the content-type refusal. The rebound-host case is written out in full because
  // crossSiteRequest fixes Host to 127.0.0.1.
  const Case refused[] = {
      {"a form from another site", crossSiteRequest(port, "/devnet/mine", "Origin: https://evil.example\r\nContent-Type: text/plain\r\n", mine), 403},
      {"a foreign origin with the token", crossSiteRequest(port, "/devnet/mine", "Origin: https://evil.example\r\n" + token + json, mine), 403},
      {"no token", crossSiteRequest(port, "/devnet/mine", json, mine), 403},
      {"not json", crossSiteRequest(port, "/devnet/mine", token + "Content-Type: text/plain\r\n", mine), 415},
      {"a rebound host name",
       "POST /devnet/mine HTTP/1.1\r\nHost: evil.example:" + std::to_string(port) + "\r\n" + token + json +
           "Content-Length: " + std::to_string(mine.size()) + "\r\nConnection: close\r\n\r\n" + mine, 403},
  };
  // Each request goes over its own connection and is answered before the next one is sent.
  for (const Case& c : refused) EXPECT_EQ(rawHttpRequest(port, c.request).status, c.status) << c.what;
  EXPECT_EQ(daaScore(), before) << "no refused request mined";

  // The origin's port 1420 is not the devnet's port, and the request still passes, since any
  // loopback origin is accepted.
  auto accepted = rawHttpRequest(port, crossSiteRequest(port, "/devnet/mine", "Origin: http://127.0.0.1:1420\r\n" + token + json, mine));
  EXPECT_EQ(accepted.status, 200u) << accepted.body;
  // Only a change is checked, since the DAA gained per block is a devnet setting.
  EXPECT_NE(daaScore(), before);
}

// Unlike the JSON controls, the faucet takes a form body and carries the token as a hidden field
// in the page the devnet renders. The test checks that field, then a forged token, an outdated one
// and a page fetched under a foreign Host. Finally it sends a correct submission that grants
// coins.
TEST(DevnetControls, TheFaucetFormCarriesTheTokenAndIsRefusedWithoutIt) {
  DevnetProcess devnet({"--block-ms", "0"});
  const uint16_t port = devnet.httpPort();
  // A fixed private key gives a known devnet address whose balance starts at zero.
  const std::string address = sdk::PrivateKey(std::string(63, '5') + "1").toAddress("devnet").toString();
  const std::string form = "address=" + address + "&grant=coins";
  const std::string formType = "Content-Type: application/x-www-form-urlencoded\r\n";

  // The home page must embed the exact token this test process gave the child.
  EXPECT_THAT(httpRequest(port, "GET", "/").body,
              HasSubstr("<input type=\"hidden\" name=\"token\" value=\"" + testing::controlToken() + "\">"));
  // A form body with a guessed token and a foreign Origin is refused.
  auto forged = rawHttpRequest(port, crossSiteRequest(port, "/faucet", "Origin: https://evil.example\r\n" + formType,
                                                      "token=guess&" + form));
  EXPECT_EQ(forged.status, 403u);
  // With no Origin header and a wrong token the request is still refused. The reply explains this
  // and keeps the submitted address in the form, so a retry needs no retyping.
  auto stale = rawHttpRequest(port, crossSiteRequest(port, "/faucet", formType, "token=an-old-token&" + form));
  EXPECT_EQ(stale.status, 403u);
  EXPECT_THAT(stale.body, HasSubstr("This form is out of date"));
  EXPECT_THAT(stale.body, HasSubstr("value=\"" + address + "\"")) << "the address is kept for the retry";
  // With a foreign Host, the page that would embed the token is refused and must not contain the
  // token. A page on a rebound host name can therefore not read the token and post it back.
  auto rebound = rawHttpRequest(port, "GET / HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(rebound.status, 403u);
  EXPECT_THAT(rebound.body, ::testing::Not(HasSubstr(testing::controlToken())));
  // The balance is read after the refused posts to show that none of them granted anything.
  auto balance = [&] { return httpRequest(port, "GET", "/api/v1/addresses/" + address + "/balance").json()["balance_tavi"]; };
  EXPECT_EQ(balance(), 0);

  // The Origin is the devnet's own HTTP port, as a browser sends it when the form on the devnet's
  // own page is submitted.
  auto own = rawHttpRequest(port, crossSiteRequest(port, "/faucet", "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n" + formType,
                                                   "token=" + testing::controlToken() + "&" + form));
  EXPECT_EQ(own.status, 200u) << own.body;
  // The coins grant is expected to be 1000 × 100,000,000 tavi.
  EXPECT_EQ(balance(), 1000 * 100'000'000ull);
}

}  // namespace
}  // namespace tavro::devnet
