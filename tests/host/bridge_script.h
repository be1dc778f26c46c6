// Test helper: a script's side of the dev server's bridge. Numbered
// commands, answers matched by id, state pushes skipped; a read that waits
// over 60 s fails instead of hanging.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace tavro::host::testing {

class BridgeScript {
 public:
  BridgeScript(boost::asio::io_context& io, uint16_t port, const std::string& token);

  // The command's result; a failed command throws with its message.
  nlohmann::json call(const std::string& command, const nlohmann::json& args = nlohmann::json::object());

  // Reads the snapshot until `done` holds; the last snapshot either way.
  nlohmann::json waitForState(const std::function<bool(const nlohmann::json&)>& done, std::chrono::seconds limit);

 private:
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  int lastId_ = 0;
};

}  // namespace tavro::host::testing
