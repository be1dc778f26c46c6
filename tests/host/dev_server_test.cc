// The development server as a program: started on a free port with its own
// data folder, reached over HTTP and the bridge WebSocket, stopped by SIGTERM.

#include <sys/socket.h>
#include <sys/wait.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/core/asset_server.h"
#include "host/dev_server_process.h"

namespace tavro::host {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using nlohmann::json;

// A 32-character token. The cases below change its last character or append one, so only an exact
// match opens the bridge.
constexpr char kToken[] = "0123456789abcdef0123456789abcdef";

// A client frame the way browsers send one: final, text, masked.
std::string maskedTextFrame(const std::string& text) {
  // 0x81 sets the final-fragment bit and the text opcode.
  std::string frame{static_cast<char>(0x81)};
  if (text.size() < 126) {
    // Payloads under 126 bytes fit the 7-bit length next to the mask bit 0x80. For example, a
    // 40-byte text gives a second byte of 0xA8.
    frame.push_back(static_cast<char>(0x80 | text.size()));
  } else {
    // 126 announces a 16-bit big-endian length. There is no 64-bit form here, so payloads must
    // stay below 65536 bytes; the 20000-byte padding fits.
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>(text.size() >> 8));
    frame.push_back(static_cast<char>(text.size() & 0xff));
  }
  const char mask[4] = {0x12, 0x34, 0x56, 0x78};
  frame.append(mask, 4);
  // Each payload byte is XORed with mask byte i mod 4, as client frames require.
  for (size_t i = 0; i < text.size(); ++i) frame.push_back(static_cast<char>(text[i] ^ mask[i % 4]));
  return frame;
}

// The payload of the next server frame (unmasked, unfragmented) from
// `socket`, with `pending` holding bytes read ahead.
std::string readServerFrame(tcp::socket& socket, std::string& pending) {
  // Reads until `pending` holds at least `count` bytes. read_some throws on error or end of
  // stream, including the receive timeout set by the caller.
  auto need = [&](size_t count) {
    while (pending.size() < count) {
      char chunk[4096];
      size_t got = socket.read_some(asio::buffer(chunk));
      pending.append(chunk, got);
    }
  };
  need(2);
  // The low 7 bits hold the length; the mask bit is ignored because server frames are unmasked.
  uint64_t length = static_cast<uint8_t>(pending[1]) & 0x7f;
  size_t header = 2;
  // 126 means a 2-byte and 127 an 8-byte big-endian length follows. For example, 126 followed by
  // 0x01 0x00 gives length 256 and a 4-byte header.
  if (length >= 126) {
    const size_t bytes = length == 126 ? 2 : 8;
    need(2 + bytes);
    length = 0;
    for (size_t i = 0; i < bytes; ++i) length = length << 8 | static_cast<uint8_t>(pending[2 + i]);
    header += bytes;
  }
  need(header + length);
  std::string payload = pending.substr(header, length);
  // Exactly this frame is removed, and bytes of later frames stay in `pending` for the next call.
  pending.erase(0, header + length);
  return payload;
}

class DevServerTest : public ::testing::Test {
 protected:
  // A new connection per request, with the server's own Host header.
  http::response<http::string_body> get(const std::string& target) {
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, server.host());
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response;
  }

  // Opens the bridge; returns the handshake's HTTP status (101 on success).
  unsigned openBridge(websocket::stream<tcp::socket>& ws, const std::string& target,
                      const std::string& origin = "") {
    ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
    // The Origin header is set only when one is given, so an empty `origin` tests a client that
    // sends none.
    ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
      if (!origin.empty()) request.set(http::field::origin, origin);
    }));
    websocket::response_type response;
    boost::system::error_code error;
    // The error_code overload keeps a refused handshake from throwing, so its 403 can be returned.
    ws.handshake(response, server.host(), target, error);
    return response.result_int();
  }

  json receive(websocket::stream<tcp::socket>& ws) {
    beast::flat_buffer buffer;
    ws.read(buffer);
    return json::parse(beast::buffers_to_string(buffer.data()));
  }

  // Reads until the answer to `id`, keeping the state pushes seen on the way.
  json answerTo(websocket::stream<tcp::socket>& ws, json id, std::vector<json>* pushes = nullptr) {
    while (true) {
      json message = receive(ws);
      if (message.contains("ok") && message["id"] == id) return message;
      if (pushes) pushes->push_back(message);
    }
  }

  asio::io_context io;
  testing::DevServerProcess server{kToken};
};

TEST_F(DevServerTest, PrintsItsAddressAndServesThePageWithItsPolicy) {
  // The first line must be exactly this, token and newline included.
  EXPECT_EQ(server.firstLine(),
            "listening on http://127.0.0.1:" + std::to_string(server.port()) + "/?token=" + kToken + "\n");
  auto response = get("/?token=abc");
  EXPECT_EQ(response.result(), http::status::ok);
  EXPECT_EQ(response[http::field::content_type], "text/html; charset=utf-8");
  EXPECT_EQ(response["Content-Security-Policy"], contentSecurityPolicyText());
  EXPECT_NE(response.body().find("<div id=\"root\">"), std::string::npos);
}

TEST_F(DevServerTest, BridgeRefusesAWrongTokenOrForeignOrigin) {
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string localhost = "http://localhost:" + std::to_string(server.port());
  // 403 is expected for a missing, empty, one-character-off or over-long token, a foreign origin,
  // and the right host on another port. 101 is expected for the matching origin, for localhost on
  // the same port, for a token that is not the first parameter, and for no Origin at all.
  const struct {
    std::string target;
    std::string origin;
    unsigned status;
  } cases[] = {
      {"/bridge", base, 403},
      {"/bridge?token=", base, 403},
      {"/bridge?token=0123456789abcdef0123456789abcdee", base, 403},
      {std::string("/bridge?token=") + kToken + "0", base, 403},
      {std::string("/bridge?token=") + kToken, "http://evil.example", 403},
      {std::string("/bridge?token=") + kToken, "http://127.0.0.1:1", 403},
      {std::string("/bridge?token=") + kToken, base, 101},
      {std::string("/bridge?x=1&token=") + kToken, localhost, 101},
      {std::string("/bridge?token=") + kToken, "", 101},
  };
  for (const auto& c : cases) {
    // Each case uses its own connection.
    websocket::stream<tcp::socket> ws(io);
    EXPECT_EQ(openBridge(ws, c.target, c.origin), c.status) << c.target << " from '" << c.origin << "'";
  }
}

TEST_F(DevServerTest, BridgeRoundTripAndHeadlessEscrowCertSave) {
  websocket::stream<tcp::socket> ws(io);
  ASSERT_EQ(openBridge(ws, std::string("/bridge?token=") + kToken), 101u);
  // The server pushes a state before any command is sent.
  json first = receive(ws);
  EXPECT_EQ(first["event"], "state");
  EXPECT_EQ(first["state"]["initialized"], false);

  ws.write(asio::buffer(json{{"id", 1}, {"cmd", "engine.init"}}.dump()));
  std::vector<json> pushes;
  // State pushes can arrive between answers. After the answers, the loop below reads on until a
  // push shows the engine initialized.
  EXPECT_EQ(answerTo(ws, 1, &pushes), (json{{"id", 1}, {"ok", true}, {"result", nullptr}}));
  ws.write(asio::buffer(json{{"id", 2}, {"cmd", "engine.exists"}}.dump()));
  EXPECT_EQ(answerTo(ws, 2, &pushes)["result"], false);
  while (pushes.empty() || pushes.back()["state"]["initialized"] != true) pushes.push_back(receive(ws));
  EXPECT_EQ(pushes.back()["state"]["addressPrefix"], "tavro");

  // Truncated JSON gets an answer with a null id and "malformed message"; the connection stays
  // usable, as the id 4 request shows.
  ws.write(asio::buffer(std::string("{\"id\":3,")));
  EXPECT_EQ(answerTo(ws, nullptr)["error"], "malformed message");

  // 128 'A's are saved as 128 lowercase 'a's plus a newline in downloads/escrow.cert inside the
  // data folder.
  std::string cert(128, 'A');
  ws.write(asio::buffer(json{{"id", 4}, {"cmd", "save_escrow_cert"}, {"args", {{"cert", cert}}}}.dump()));
  EXPECT_EQ(answerTo(ws, 4), (json{{"id", 4}, {"ok", true}, {"result", true}}));
  std::ifstream saved(server.dataDir() / "downloads" / "escrow.cert");
  std::string content((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, std::string(128, 'a') + "\n");

  ws.write(asio::buffer(json{{"id", 5}, {"cmd", "dialog.open"}}.dump()));
  // With no desktop, a dialog command is answered with ok false.
  EXPECT_EQ(answerTo(ws, 5)["ok"], false);

  // SIGTERM must end the server with exit code 0.
  int status = server.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM stops it cleanly";
}

TEST_F(DevServerTest, BridgeKeepsMessagesSentInTheSameWriteAsTheUpgrade) {
  // A raw socket lets the upgrade and three frames go out in a single write. Bytes that arrive
  // with the handshake must not be lost.
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
  // A 30-second receive timeout makes a lost message end the test with an error instead of
  // hanging.
  timeval limit{30, 0};
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  const std::string upgrade = std::string("GET /bridge?token=") + kToken + " HTTP/1.1\r\nHost: " + server.host() +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  // The middle message is larger than a WebSocket stream's own read buffer.
  const std::string padding(20000, 'p');
  asio::write(socket, asio::buffer(upgrade + maskedTextFrame(json{{"id", 1}, {"cmd", "engine.getStatus"}}.dump()) +
                                   maskedTextFrame(json{{"id", 2}, {"cmd", "engine.getStatus"},
                                                        {"args", {{"padding", padding}}}}.dump()) +
                                   maskedTextFrame(json{{"id", 3}, {"cmd", "engine.getStatus"}}.dump())));

  std::string pending;
  // Reads up to the end of the HTTP headers; any frame bytes read along with them stay in
  // `pending`.
  while (pending.find("\r\n\r\n") == std::string::npos) {
    char chunk[4096];
    pending.append(chunk, socket.read_some(asio::buffer(chunk)));
  }
  ASSERT_TRUE(pending.starts_with("HTTP/1.1 101")) << pending;
  pending.erase(0, pending.find("\r\n\r\n") + 4);

  std::vector<json> answers;
  // State pushes are skipped; the three answers must come back in order 1, 2, 3, all successful.
  while (answers.size() < 3) {
    json message = json::parse(readServerFrame(socket, pending));
    if (message.contains("ok")) answers.push_back(message);
  }
  for (int id = 1; id <= 3; ++id) {
    EXPECT_EQ(answers[id - 1]["id"], id);
    EXPECT_EQ(answers[id - 1]["ok"], true) << answers[id - 1].dump();
  }
}

// Each refused start exits with code 2 and a message beginning with the program name. A token on
// the command line is rejected as an unknown option, so the token can only come from the
// environment.
TEST(DevServerStart, NeedsAFolderOfItsOwnAndNoTokenOnTheCommandLine) {
  const std::string folder = (std::filesystem::temp_directory_path() / "tavro-dev-never-created").string();
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"--port", "0"}, "--data-dir is required"},
      {{"--port", "0", "--data-dir", ""}, "--data-dir needs a folder"},
      {{"--port", "0", "--data-dir", folder, "--token", kToken}, "unknown option --token"},
  };
  for (const auto& c : refused) {
    const testing::ProgramRun run = testing::runDevServerToExit(c.args);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << c.message;
    EXPECT_TRUE(run.output.starts_with(std::string("tavro-wallet-dev: ") + c.message)) << run.output;
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(DevServerStart, OneProgramPerDataFolderAndAKilledOneLeavesNoLock) {
  testing::DevServerProcess first(kToken);
  // A second program on a folder in use exits with code 1 and this exact message.
  const testing::ProgramRun refused = testing::runDevServerToExit({"--port", "0", "--data-dir", first.dataDir().string()});
  EXPECT_TRUE(WIFEXITED(refused.status) && WEXITSTATUS(refused.status) == 1);
  EXPECT_EQ(refused.output, "tavro-wallet-dev: The wallet's data folder " + first.dataDir().string() +
                                " is in use by another Tavro Wallet program. Close that one first.\n");

  // SIGKILL leaves the lock file behind. A new server must still start on that folder, so the file
  // alone does not block a start.
  const int killed = first.stop(SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(killed));
  ASSERT_TRUE(std::filesystem::exists(first.dataDir() / "lock"));
  // Both objects remove the same folder on destruction; `again` goes first, and `first` then
  // ignores the removal error.
  testing::DevServerProcess again(kToken, {}, first.dataDir());
  EXPECT_TRUE(again.firstLine().starts_with("listening on ")) << again.firstLine();
}

TEST(DevServerStart, MakesNoCoreDump) {
  testing::DevServerProcess server(kToken);
  // Reads the child's /proc limits, which exist only on Linux; both the soft and hard core file
  // size must be 0.
  std::ifstream limits("/proc/" + std::to_string(server.pid()) + "/limits");
  std::string line;
  while (std::getline(limits, line) && !line.starts_with("Max core file size")) {
  }
  EXPECT_THAT(line, ::testing::MatchesRegex("Max core file size +0 +0 +bytes *")) << "a dump would hold the secrets";
}

}  // namespace
}  // namespace tavro::host
