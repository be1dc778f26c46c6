#include "devnet/devnet_process.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <stdexcept>

namespace tavro::devnet::testing {
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

DevnetProcess::DevnetProcess(std::vector<std::string> extraArgs) {
  std::vector<std::string> args{std::string(TAVRO_BIN_DIR) + "/tavro-devnet", "--rpc-port", "0", "--http-port", "0"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  FILE* stream = fdopen(out[0], "r");
  char line[256] = {};
  bool ready = fgets(line, sizeof line, stream) != nullptr;
  fclose(stream);
  std::cmatch match;
  static const std::regex kReady(R"(devnet ready rpc=ws://127\.0\.0\.1:(\d+) http=http://127\.0\.0\.1:(\d+)\n)");
  if (!ready || !std::regex_match(line, match, kReady)) {
    stop();
    throw std::runtime_error(std::string("tavro-devnet did not start: ") + line);
  }
  rpcPort_ = static_cast<uint16_t>(std::stoi(match[1]));
  httpPort_ = static_cast<uint16_t>(std::stoi(match[2]));
}

DevnetProcess::~DevnetProcess() { stop(); }

int DevnetProcess::stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

HttpReply httpRequest(uint16_t port, const std::string& method, const std::string& target,
                      const std::string& body) {
  boost::asio::io_context io;
  tcp::socket socket(io);
  socket.connect({boost::asio::ip::address_v4::loopback(), port});
  socket.set_option(tcp::no_delay(true));
  http::request<http::string_body> request{http::string_to_verb(method), target, 11};
  request.set(http::field::host, "127.0.0.1");
  request.set(http::field::content_type, "application/json");
  request.body() = body;
  request.prepare_payload();
  http::write(socket, request);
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

}  // namespace tavro::devnet::testing
