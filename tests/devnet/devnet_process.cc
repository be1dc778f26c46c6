/*
 * Starts the tavro-devnet binary as a child process and talks to it over loopback TCP. The
 * constructor asks for ports 0 and puts a per-process control token in the child's environment. It
 * then blocks on the child's first stdout line, which must name the chosen RPC and HTTP ports and
 * echo that token. stop, also called by the destructor, sends SIGTERM and reaps the child.
 * httpRequest and rawHttpRequest open one connection per call and parse one response through
 * readReply; postControl and eventually are built on them for the tests.
 */
#include "devnet/devnet_process.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <random>
#include <regex>
#include <string_view>
#include <stdexcept>

namespace tavro::devnet::testing {
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

const std::string& controlToken() {
  // Computed once per test process, so every devnet started here shares the token that httpRequest
  // sends. Four random_device draws, written as decimal text, make it differ between runs.
  static const std::string token = [] {
    std::random_device random;
    std::string text = "test-";
    for (int i = 0; i < 4; ++i) text += std::to_string(random());
    return text;
  }();
  return token;
}

DevnetProcess::DevnetProcess(std::vector<std::string> extraArgs) {
  std::vector<std::string> args{std::string(TAVRO_BIN_DIR) + "/tavro-devnet", "--rpc-port", "0", "--http-port", "0"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  // The token is placed first, and any inherited TAVRO_DEVNET_TOKEN entry is dropped, so the child
  // sees only this process's value.
  std::vector<std::string> environment{"TAVRO_DEVNET_TOKEN=" + controlToken()};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).rfind("TAVRO_DEVNET_TOKEN=", 0) != 0) environment.emplace_back(*entry);
  }
  // envp and argv point into the strings of environment and args, which must stay alive until
  // execve. They do, since both are locals of this constructor.
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  // The child only sets up descriptors and calls execve. On exec failure, _exit(127) ends it
  // without running the parent's atexit handlers or static destructors.
  pid_ = fork();
  if (pid_ == 0) {
    // A test that dies (a sanitizer's abort) takes its child with it, so
    // the runner sees the end of its output at once.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Only stdout is piped; stderr stays shared with the test runner.
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent closes its write end, so fgets sees end of file instead of blocking when the child
  // dies before printing.
  close(out[1]);
  FILE* stream = fdopen(out[0], "r");
  char line[256] = {};
  // Only the first line is read, up to 255 characters.
  bool ready = fgets(line, sizeof line, stream) != nullptr;
  fclose(stream);
  std::cmatch match;
  // The ready line must match this form exactly, with loopback URLs and the token. A missing line,
  // another form or another token stops the child and throws with the text that was read.
  static const std::regex kReady(R"(devnet ready rpc=ws://127\.0\.0\.1:(\d+) http=http://127\.0\.0\.1:(\d+) token=(\S+)\n)");
  if (!ready || !std::regex_match(line, match, kReady) || match[3] != controlToken()) {
    stop();
    throw std::runtime_error(std::string("tavro-devnet did not start: ") + line);
  }
  // stoi sees only digits here, since the regex captured them.
  rpcPort_ = static_cast<uint16_t>(std::stoi(match[1]));
  httpPort_ = static_cast<uint16_t>(std::stoi(match[2]));
}

DevnetProcess::~DevnetProcess() { stop(); }

// A pid of 0 or less means the child was already stopped, and -1 is returned. Otherwise the raw
// waitpid status is returned, so 0 means a normal exit with code 0, as the restart test checks.
int DevnetProcess::stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

namespace {

// Reads one response with a 64 MiB body cap. contentType comes from the parsed field, and every
// header name is lower-cased into the map.
HttpReply readReply(tcp::socket& socket) {
  boost::beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  http::read(socket, buffer, parser);
  auto& response = parser.get();
  HttpReply reply{response.result_int(), std::string(response[http::field::content_type]), response.body(), {}};
  for (const auto& field : response) {
    std::string name(field.name_string());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    reply.headers[name] = std::string(field.value());
  }
  return reply;
}

}  // namespace

HttpReply httpRequest(uint16_t port, const std::string& method, const std::string& target,
                      const std::string& body) {
  boost::asio::io_context io;
  tcp::socket socket(io);
  socket.connect({boost::asio::ip::address_v4::loopback(), port});
  socket.set_option(tcp::no_delay(true));
  http::request<http::string_body> request{http::string_to_verb(method), target, 11};
  request.set(http::field::host, "127.0.0.1");
  request.set(http::field::content_type, "application/json");
  request.set("X-Devnet-Token", controlToken());
  request.body() = body;
  request.prepare_payload();
  http::write(socket, request);
  return readReply(socket);
}

// No header is added, so the caller's text must be a complete request.
HttpReply rawHttpRequest(uint16_t port, const std::string& request) {
  boost::asio::io_context io;
  tcp::socket socket(io);
  socket.connect({boost::asio::ip::address_v4::loopback(), port});
  boost::asio::write(socket, boost::asio::buffer(request));
  return readReply(socket);
}

nlohmann::json postControl(const DevnetProcess& devnet, const std::string& path, const nlohmann::json& body) {
  HttpReply reply = httpRequest(devnet.httpPort(), "POST", path, body.dump());
  if (reply.status != 200) {
    throw std::runtime_error("POST " + path + " answered " + std::to_string(reply.status) + ": " + reply.body);
  }
  return reply.json();
}

// 400 tries at 50 ms each give about 20 s. done is checked before each sleep, so an immediate
// success returns without waiting.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace tavro::devnet::testing
