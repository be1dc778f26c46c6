// WebSocket connections for the node RPC, plain ("ws://") or over TLS
// ("wss://"), client and server side, behind one small interface so the rest
// of the RPC code does not depend on the stream type.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace boost::asio::ssl {
class context;
}

namespace tavro::sdk::rpc {

// "ws://host:port/path" or "wss://host:port/path"; the port is required, the
// path defaults to "/". IPv6 hosts are written in brackets.
struct WebSocketUrl {
  bool secure = false;
  std::string host;
  std::string port;
  std::string target = "/";
};
// Throws tavro::Error naming what is wrong with the text.
WebSocketUrl parseWebSocketUrl(std::string_view url);

struct TransportLimits {
  size_t maxMessageBytes = 64 * 1024 * 1024;
  // A write still unfinished after this drops the connection.
  std::chrono::milliseconds writeTimeout{30000};
};

// One open WebSocket connection exchanging binary messages. Use it from its
// executor only; at most one read and one write (or close) in flight.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual boost::asio::any_io_executor executor() = 0;
  // Reads the next whole message into `buffer` (cleared first). A text
  // message, a message over the size limit (the peer gets a "too big" close)
  // or a closed connection give an error.
  virtual boost::asio::awaitable<boost::system::error_code> read(boost::beast::flat_buffer& buffer) = 0;
  // Sends one binary message.
  virtual boost::asio::awaitable<boost::system::error_code> write(std::span<const uint8_t> message) = 0;
  // Sends a close frame (a WebSocket close code and a reason) and closes.
  virtual boost::asio::awaitable<void> close(uint16_t code, std::string reason) = 0;
  // Closes the socket at once; pending reads and writes fail.
  virtual void abort() noexcept = 0;
};

struct ClientTransportOptions {
  TransportLimits limits;
  // PEM certificates trusted instead of the system trust store (tests).
  std::string trustedCertificatesPem;
};

// Resolves, connects, runs the TLS handshake (certificate and host name
// verified, SNI sent) and the WebSocket handshake, all within `timeout`.
// Throws boost::system::system_error; a time-out gives errc::timed_out.
boost::asio::awaitable<std::shared_ptr<Transport>> connectTransport(boost::asio::any_io_executor executor,
                                                                    const WebSocketUrl& url,
                                                                    const ClientTransportOptions& options,
                                                                    std::chrono::milliseconds timeout);

// Runs the server side of the TLS handshake (when `tls` is set) and the
// WebSocket handshake on an accepted socket, within `handshakeTimeout`.
// Throws boost::system::system_error.
boost::asio::awaitable<std::shared_ptr<Transport>> acceptTransport(boost::asio::ip::tcp::socket socket,
                                                                   std::shared_ptr<boost::asio::ssl::context> tls,
                                                                   const TransportLimits& limits,
                                                                   std::chrono::milliseconds handshakeTimeout);

}  // namespace tavro::sdk::rpc
