/*
 * Drives the dev server's bridge websocket from a test script: the constructor connects over TCP
 * to the loopback port, caps every blocking read at 60 seconds with SO_RCVTIMEO, then upgrades
 * with the token in the query. call numbers each request with a rising id and reads until the
 * answer with that id arrives. waitForState polls engine.getState through call every 200 ms until
 * the predicate holds or the limit passes.
 */
#include "host/bridge_script.h"

#include <sys/socket.h>

#include <boost/beast/core.hpp>

#include <stdexcept>
#include <thread>

namespace tavro::host::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using nlohmann::json;

BridgeScript::BridgeScript(asio::io_context& io, uint16_t port, const std::string& token) : ws_(io) {
  ws_.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  timeval limit{60, 0};
  setsockopt(ws_.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ws_.handshake("127.0.0.1:" + std::to_string(port), "/bridge?token=" + token);
}

json BridgeScript::call(const std::string& command, const json& args) {
  const int id = ++lastId_;
  ws_.write(asio::buffer(json{{"id", id}, {"cmd", command}, {"args", args}}.dump()));
  while (true) {
    beast::flat_buffer buffer;
    ws_.read(buffer);
    json message = json::parse(beast::buffers_to_string(buffer.data()));
    // Messages without "ok" are state pushes, and answers with another id belong to earlier calls;
    // both are read and skipped.
    if (!message.contains("ok") || message["id"] != id) continue;
    if (message["ok"] != true) throw std::runtime_error(command + " failed: " + message["error"].dump());
    return message["result"];
  }
}

json BridgeScript::waitForState(const std::function<bool(const json&)>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  json state = call("engine.getState");
  while (!done(state) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    state = call("engine.getState");
  }
  return state;
}

}  // namespace tavro::host::testing
