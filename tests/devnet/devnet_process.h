// Test helpers: a tavro-devnet child process on free loopback ports, plain
// HTTP requests to it, and an RPC client driven from the test thread.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/types.h>

namespace tavro::devnet::testing {

// The control token of every devnet this test process starts; httpRequest
// sends it, so the devnet's controls answer.
const std::string& controlToken();

class DevnetProcess {
 public:
  // Starts build/bin/tavro-devnet with --rpc-port 0 --http-port 0 and the
  // extra arguments, the token above in its environment, and waits for its
  // ready line.
  explicit DevnetProcess(std::vector<std::string> extraArgs = {});
  ~DevnetProcess();  // SIGTERM, then waits

  uint16_t rpcPort() const { return rpcPort_; }
  uint16_t httpPort() const { return httpPort_; }
  std::string rpcUrl() const { return "ws://127.0.0.1:" + std::to_string(rpcPort_); }
  // Sends SIGTERM and returns the exit status.
  int stop();

 private:
  pid_t pid_ = -1;
  uint16_t rpcPort_ = 0;
  uint16_t httpPort_ = 0;
};

struct HttpReply {
  unsigned status = 0;
  std::string contentType;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  nlohmann::json json() const { return nlohmann::json::parse(body); }
};

// A request as this machine's own tools send it: Host 127.0.0.1, a JSON
// content type and the control token.
HttpReply httpRequest(uint16_t port, const std::string& method, const std::string& target,
                      const std::string& body = "");

// Sends `request` (the whole HTTP/1.1 request text) as written and reads
// the answer; for requests a devnet must refuse.
HttpReply rawHttpRequest(uint16_t port, const std::string& request);

// POSTs `body` to a control path of `devnet` and answers the reply's JSON;
// throws for any status but 200.
nlohmann::json postControl(const DevnetProcess& devnet, const std::string& path, const nlohmann::json& body);

// Polls `done` every 50 ms for up to 20 s.
bool eventually(const std::function<bool()>& done);

// An io_context on its own thread, for RPC clients and their callbacks.
class IoThread {
 public:
  IoThread() : guard_(io_.get_executor()), thread_([this] { io_.run(); }) {}
  ~IoThread() {
    guard_.reset();
    io_.stop();
    thread_.join();
  }
  boost::asio::io_context& io() { return io_; }

  // Runs the coroutine on the io thread and waits for its result.
  template <class T>
  T run(boost::asio::awaitable<T> work) {
    return boost::asio::co_spawn(io_, std::move(work), boost::asio::use_future).get();
  }
  void run(boost::asio::awaitable<void> work) {
    boost::asio::co_spawn(io_, std::move(work), boost::asio::use_future).get();
  }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
  std::thread thread_;
};

}  // namespace tavro::devnet::testing
