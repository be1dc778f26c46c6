// The serving side of the node RPC: accepts WebSocket connections (plain or
// TLS), reads request frames, hands each to a handler in its own coroutine
// (so slow requests do not hold up others and answers may overtake each
// other), and sends the answers and any notifications back.
//
// Everything runs on the server's executor, which must not run handlers
// concurrently (an io_context run by one thread, or a strand).
//
// Bad input never reaches the handler as a crash: an unknown method gets an
// error answer naming its number; a frame that is not a well-formed request
// closes that connection with a WebSocket "policy error" close; messages over
// the size limit are refused with a "too big" close.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "sdk/rpc/messages.h"
#include "sdk/rpc/outbox.h"
#include "sdk/rpc/transport.h"

namespace boost::asio::ssl {
class context;
}

namespace tavro::sdk::rpc {

struct RpcRequest {
  uint64_t id = 0;
  RpcMethod method = RpcMethod::GetServerInfo;
  Bytes body;  // the encoded request body
};

// One client connection.
class RpcSession : public std::enable_shared_from_this<RpcSession> {
 public:
  RpcSession(uint64_t id, std::shared_ptr<Transport> transport);

  // A number unique within the server, for keeping per-connection state.
  uint64_t id() const { return id_; }
  bool isOpen() const { return open_; }
  // Queues a frame (an answer or a notification); ignored once closed.
  void send(Bytes frame);
  // Drops the connection at once, without a close frame.
  void close();
  // Sends what is queued, then a close frame, then closes.
  void closeGracefully(uint16_t code, std::string reason);

 private:
  friend class RpcServer;
  uint64_t id_;
  std::shared_ptr<Transport> transport_;
  std::shared_ptr<Outbox> outbox_;
  bool open_ = true;
};

// Answers one request with a whole response frame (encodeResponseFrame with
// the request's id), or nothing to leave it unanswered. Throwing
// tavro::Error sends an error answer carrying the error's text verbatim.
using RpcHandler =
    std::function<boost::asio::awaitable<std::optional<Bytes>>(std::shared_ptr<RpcSession>, RpcRequest)>;

struct RpcServerOptions {
  boost::asio::ip::tcp::endpoint endpoint{boost::asio::ip::address_v4::loopback(), 0};
  std::shared_ptr<boost::asio::ssl::context> tls;  // set: serve "wss://"
  TransportLimits limits;
  std::chrono::milliseconds handshakeTimeout{10000};
};

class RpcServer {
 public:
  RpcServer(boost::asio::any_io_executor executor, RpcServerOptions options, RpcHandler handler);
  // Stops serving.
  ~RpcServer();
  RpcServer(const RpcServer&) = delete;
  RpcServer& operator=(const RpcServer&) = delete;

  // Binds, listens and starts accepting. Throws tavro::Error when the
  // endpoint cannot be bound.
  void start();
  // The bound port (useful with port 0).
  uint16_t port() const;
  // Stops accepting and drops every connection.
  void stop();
  // The open connections, e.g. to send notifications.
  std::vector<std::shared_ptr<RpcSession>> sessions() const;
  // Called when a connection ends, for releasing its subscriptions.
  void onSessionClosed(std::function<void(RpcSession&)> listener);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Decodes the request body as `Request`, runs `fn(request)` (a coroutine
// returning the response) and encodes the answer frame. A malformed body
// gives an error answer naming the method. (With g++ 12, pass `fn` as a
// lambda without non-trivial captures, or as a named object: the compiler
// destroys non-trivial temporaries of a co_await expression twice.)
template <class Request, class Fn>
boost::asio::awaitable<std::optional<Bytes>> answer(const RpcRequest& request, Fn fn) {
  Request decoded;
  try {
    decoded = decodeBody<Request>(request.body);
  } catch (const Error& e) {
    throw Error("malformed " + rpcMethodName(static_cast<uint8_t>(request.method)) + " request: " + e.what());
  }
  auto response = co_await fn(std::move(decoded));
  co_return encodeResponseFrame(request.id, response);
}

}  // namespace tavro::sdk::rpc
