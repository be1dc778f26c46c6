/*
 * Accepts WebSocket connections and serves each as an RpcSession. acceptLoop() spawns serve() per
 * socket. serve() completes the handshake, registers the session and reads frames, and
 * handleFrame() spawns respond() per request, so requests on one session run concurrently and
 * answers go out as handlers finish. Replies and close frames pass through the session's Outbox; a
 * read error or failed write closes the session, removes it and notifies the closed listener
 * unless the server is stopping.
 */
#include "sdk/rpc/rpc_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "sdk/error.h"

namespace tavro::sdk::rpc {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// outbox_ is assigned by serve() right after construction, before the session is registered or
// read from.
RpcSession::RpcSession(uint64_t id, std::shared_ptr<Transport> transport)
    : id_(id), transport_(std::move(transport)) {}

// After close() or a failed write, frames are dropped.
void RpcSession::send(Bytes frame) {
  if (open_) outbox_->send(std::move(frame));
}

// Idempotent: a second close() finds open_ false and does nothing.
void RpcSession::close() {
  if (!open_) return;
  open_ = false;
  outbox_->stop();
  transport_->abort();
}

// open_ stays true here, so serve() keeps reading while the close handshake completes.
void RpcSession::closeGracefully(uint16_t code, std::string reason) {
  if (open_) outbox_->closeAfterQueued(code, std::move(reason));
}

struct RpcServer::State : std::enable_shared_from_this<RpcServer::State> {
  asio::any_io_executor executor;
  RpcServerOptions options;
  RpcHandler handler;
  tcp::acceptor acceptor;
  // Holds only sessions still being served. serve() erases its own entry, and stop() empties the
  // map at once.
  std::map<uint64_t, std::shared_ptr<RpcSession>> sessions;
  std::function<void(RpcSession&)> sessionClosedListener;
  uint64_t nextSessionId = 1;
  bool stopped = false;

  State(asio::any_io_executor ex, RpcServerOptions opts, RpcHandler h)
      : executor(ex), options(std::move(opts)), handler(std::move(h)), acceptor(ex) {}

  asio::awaitable<void> acceptLoop() {
    auto self = shared_from_this();
    while (!stopped) {
      auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
      // stop() closes the acceptor, which ends the pending accept. This check keeps a socket
      // accepted at that moment from being served.
      if (stopped) co_return;
      if (ec) continue;  // e.g. too many open files: keep serving the others
      asio::co_spawn(executor, serve(std::move(socket)), asio::detached);
    }
  }

  asio::awaitable<void> serve(tcp::socket socket) {
    auto self = shared_from_this();
    std::shared_ptr<Transport> transport;
    try {
      transport = co_await acceptTransport(std::move(socket), options.tls, options.limits, options.handshakeTimeout);
    } catch (const boost::system::system_error&) {
      co_return;  // a failed handshake concerns nobody else
    }
    // The server stopped during the handshake, so the new transport is dropped unregistered.
    if (stopped) {
      transport->abort();
      co_return;
    }
    auto session = std::make_shared<RpcSession>(nextSessionId++, transport);
    std::weak_ptr<RpcSession> weakSession = session;
    // Capturing the session weakly avoids a session-outbox-callback ownership cycle. A failed
    // write closes the session, and the read loop then exits.
    session->outbox_ = std::make_shared<Outbox>(transport, [weakSession](boost::system::error_code) {
      if (auto s = weakSession.lock()) s->close();
    });
    sessions.emplace(session->id(), session);

    boost::beast::flat_buffer buffer;
    while (session->isOpen()) {
      auto ec = co_await transport->read(buffer);
      if (ec) break;
      // After closeGracefully() the outbox ignores further sends, so replies to later frames are
      // dropped until the read ends.
      if (!handleFrame(session, buffer)) {
        session->closeGracefully(static_cast<uint16_t>(boost::beast::websocket::close_code::policy_error),
                                 "malformed frame");
        // Let the close handshake finish, then the read ends.
      }
    }
    session->close();
    sessions.erase(session->id());
    // Skipped during stop(), where the closures are the server's own doing.
    if (sessionClosedListener && !stopped) sessionClosedListener(*session);
  }

  // Starts handling one frame; false when it is not a well-formed request.
  bool handleFrame(const std::shared_ptr<RpcSession>& session, const boost::beast::flat_buffer& buffer) {
    std::span<const uint8_t> bytes(static_cast<const uint8_t*>(buffer.data().data()), buffer.size());
    RpcFrame frame;
    try {
      frame = decodeFrameHeader(bytes);
    } catch (const Error&) {
      return false;
    }
    // Only requests are accepted from clients; any other kind is malformed.
    if (frame.kind != RpcFrameKind::Request) return false;
    if (!isKnownRpcMethod(frame.code)) {
      // An unknown method gets an error answer, and the session stays open.
      session->send(encodeErrorFrame(frame.id, "unknown method " + std::to_string(frame.code)));
      return true;
    }
    // The body is copied because the buffer is reused by the next read.
    RpcRequest request{frame.id, static_cast<RpcMethod>(frame.code), Bytes(frame.body.begin(), frame.body.end())};
    asio::co_spawn(executor, respond(session, std::move(request)), asio::detached);
    return true;
  }

  asio::awaitable<void> respond(std::shared_ptr<RpcSession> session, RpcRequest request) {
    auto self = shared_from_this();
    uint64_t id = request.id;
    std::optional<Bytes> reply;
    try {
      // A handler returning an empty optional sends no reply.
      reply = co_await handler(session, std::move(request));
    } catch (const Error& e) {
      // An Error's text reaches the client unchanged, while other exceptions are prefixed
      // "internal error: ".
      reply = encodeErrorFrame(id, e.what());
    } catch (const std::exception& e) {
      reply = encodeErrorFrame(id, std::string("internal error: ") + e.what());
    }
    if (reply) session->send(std::move(*reply));
  }
};

RpcServer::RpcServer(asio::any_io_executor executor, RpcServerOptions options, RpcHandler handler)
    : state_(std::make_shared<State>(std::move(executor), std::move(options), std::move(handler))) {}

RpcServer::~RpcServer() { stop(); }

void RpcServer::start() {
  auto& acceptor = state_->acceptor;
  boost::system::error_code ec;
  const auto& endpoint = state_->options.endpoint;
  acceptor.open(endpoint.protocol(), ec);
  // Each step runs only if every earlier one succeeded, so ec holds the first failure.
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    throw Error("Cannot listen on " + endpoint.address().to_string() + ":" + std::to_string(endpoint.port()) +
                ": " + ec.message());
  }
  asio::co_spawn(state_->executor, state_->acceptLoop(), asio::detached);
}

uint16_t RpcServer::port() const {
  boost::system::error_code ec;
  // When the acceptor has no local endpoint, the error is swallowed and the port is 0.
  return state_->acceptor.local_endpoint(ec).port();
}

void RpcServer::stop() {
  state_->stopped = true;
  boost::system::error_code ignored;
  state_->acceptor.close(ignored);
  // The map is moved out, so serve() coroutines finishing later erase from an already empty map.
  auto sessions = std::move(state_->sessions);
  state_->sessions.clear();
  for (auto& [id, session] : sessions) session->close();
}

std::vector<std::shared_ptr<RpcSession>> RpcServer::sessions() const {
  std::vector<std::shared_ptr<RpcSession>> open;
  // A session closed but not yet erased by its serve() is left out.
  for (const auto& [id, session] : state_->sessions)
    if (session->isOpen()) open.push_back(session);
  return open;
}

void RpcServer::onSessionClosed(std::function<void(RpcSession&)> listener) {
  state_->sessionClosedListener = std::move(listener);
}

}  // namespace tavro::sdk::rpc
