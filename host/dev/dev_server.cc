/*
 * Serves the page and its bridge over HTTP on 127.0.0.1. acceptLoop spawns serveConnection for
 * each socket. A request must name the loopback host and port; it then gets an asset, or, at
 * /bridge as a WebSocket upgrade with a matching Origin (if sent) and token, becomes a
 * BridgeSession. Page frames go to Bridge::handleMessage as the main window. Answers and state
 * pushes arrive on the engine thread through deliverTo, are posted to the io_context and are
 * written out from the session's outbox by one drain coroutine. stop() blocks further posts and
 * closes the acceptor and sockets, which ends the loops.
 */
#include "host/dev/dev_server.h"

#include <sodium/utils.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <iostream>
#include <mutex>
#include <set>

#include "host/core/asset_server.h"
#include "host/core/permissions.h"
#include "host/dev/replay_stream.h"
#include "sdk/error.h"
#include "sdk/secure_memory.h"

namespace tavro::host {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using namespace std::chrono_literals;

// Per-request body cap handed to each HTTP parser; a larger body makes the read throw and the
// connection drop.
constexpr size_t kMaxRequestBodyBytes = 64 * 1024;
// Larger than the bridge's own limit, so an oversized message still gets an
// error answer; anything beyond this closes the connection.
constexpr size_t kMaxWebSocketMessageBytes = 4 * Bridge::kMaxMessageBytes;

// Drops any query, so "/bridge?token=x" is compared as "/bridge".
std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }

// Returns the value of the first pair named exactly `name`, without percent-decoding. For example,
// "/bridge?a=1&token=ab" gives "ab", while "tokenx=ab" is skipped because '=' must follow the
// name. It returns an empty view when the name is absent.
std::string_view queryParameter(std::string_view target, std::string_view name) {
  size_t question = target.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
      return pair.substr(name.size() + 1);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

// Only the length can end the comparison early; sodium_memcmp compares the bytes in time that does
// not depend on where they differ.
bool constantTimeEquals(std::string_view given, const std::string& expected) {
  if (given.size() != expected.size()) return false;
  return sodium_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace

// Held by shared_ptr so callbacks living on the engine thread can keep weak references and notice
// when the server is gone.
struct DevServer::State : std::enable_shared_from_this<State> {
  State(asio::io_context& io, Bridge& bridge, AssetLookup assets, std::string token)
      : io(io), bridge(bridge), assets(std::move(assets)), token(std::move(token)), acceptor(std::make_unique<tcp::acceptor>(io)) {}

  asio::io_context& io;
  Bridge& bridge;
  AssetLookup assets;
  std::string token;
  // Owned here but destroyed by ~DevServer on the server's thread: State
  // itself may be released last by the engine thread.
  std::unique_ptr<tcp::acceptor> acceptor;
  // The bound port, read back after listen; it matters when the constructor was given 0 and the
  // system chose one.
  uint16_t port = 0;
  // Used only on the server's thread; stop() walks it to close every live socket.
  std::set<std::shared_ptr<beast::tcp_stream>> connections;  // open, for stop()

  // Answers and pushes arrive from the engine thread; once the server
  // stops they are dropped instead of being posted to a closing io_context.
  std::mutex postMutex;
  // Cleared by stop() under postMutex, after which postToServer drops tasks instead of posting
  // them.
  bool accepting = true;

  void postToServer(std::function<void()> task) {
    std::lock_guard guard(postMutex);
    if (accepting) asio::post(io, std::move(task));
  }

  bool allowedHost(std::string_view host) const {
    std::string p = std::to_string(port);
    return host == "127.0.0.1:" + p || host == "localhost:" + p;
  }
  bool allowedOrigin(std::string_view origin) const {
    std::string p = std::to_string(port);
    return origin == "http://127.0.0.1:" + p || origin == "http://localhost:" + p;
  }

  http::response<http::string_body> plainResponse(const http::request<http::string_body>& request,
                                                  http::status status, std::string text) {
    // Echoes the request's HTTP version and keep-alive choice, so the connection loop knows
    // whether to read another request.
    http::response<http::string_body> response{status, request.version()};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    response.keep_alive(request.keep_alive());
    response.body() = std::move(text);
    response.prepare_payload();
    return response;
  }

  // Accepts GET and HEAD only. A lookup that throws becomes a 404 whose text is the error message.
  http::response<http::string_body> assetResponse(const http::request<http::string_body>& request) {
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      return plainResponse(request, http::status::method_not_allowed, "method not allowed\n");
    }
    AssetResponse asset;
    try {
      asset = serveAssetFrom(assets, pathOf(request.target()));
    } catch (const std::exception& error) {
      return plainResponse(request, http::status::not_found, std::string(error.what()) + "\n");
    }
    http::response<http::string_body> response{http::status::ok, request.version()};
    response.set(http::field::content_type, asset.contentType);
    if (asset.contentSecurityPolicy) response.set("Content-Security-Policy", *asset.contentSecurityPolicy);
    response.set("X-Content-Type-Options", "nosniff");
    response.set(http::field::cache_control, "no-store");
    response.keep_alive(request.keep_alive());
    response.body() = std::move(asset.body);
    response.prepare_payload();
    // The body is cleared after prepare_payload, so a HEAD reply keeps the asset's Content-Length
    // but sends no bytes.
    if (request.method() == http::verb::head) response.body().clear();
    return response;
  }

  asio::awaitable<void> serveConnection(std::shared_ptr<beast::tcp_stream> connection) {
    connections.insert(connection);
    try {
      beast::tcp_stream& stream = *connection;
      stream.socket().set_option(tcp::no_delay(true));
      beast::flat_buffer buffer;
      while (true) {
        // Each request gets a new parser, so the body limit applies per request. The buffer
        // outlives it because it may already hold bytes of the next request.
        http::request_parser<http::string_body> parser;
        parser.body_limit(kMaxRequestBodyBytes);
        // Each read must finish within 60 seconds, or the stream times out and the catch below
        // drops the connection.
        stream.expires_after(60s);
        co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
        http::request<http::string_body> request = parser.release();

        // Checked before the path, so no asset or bridge is served under any other host name.
        if (!allowedHost(request[http::field::host])) {
          co_await http::async_write(stream, plainResponse(request, http::status::forbidden, "forbidden host\n"),
                                     asio::use_awaitable);
          break;
        }
        bool isBridge = pathOf(request.target()) == "/bridge";
        if (isBridge && websocket::is_upgrade(request)) {
          auto origin = request.find(http::field::origin);
          // A request without an Origin header is let through; one that sends it must name this
          // server.
          bool originOk = origin == request.end() || allowedOrigin(origin->value());
          if (!originOk || !constantTimeEquals(queryParameter(request.target(), "token"), token)) {
            co_await http::async_write(stream, plainResponse(request, http::status::forbidden, "forbidden\n"),
                                       asio::use_awaitable);
            break;
          }
          // The buffer moves into the session because bytes read past the upgrade request already
          // belong to the WebSocket.
          co_await serveBridge(connection, std::move(request), std::move(buffer));
          break;
        }
        auto response = isBridge ? plainResponse(request, http::status::bad_request, "expected a WebSocket\n")
                                 : assetResponse(request);
        co_await http::async_write(stream, response, asio::use_awaitable);
        // Once the reply says the connection will not be kept, the loop ends and the socket is
        // released.
        if (!response.keep_alive()) break;
      }
    } catch (const std::exception&) {
      // The peer went away or sent something unreadable; drop the connection.
    }
    connections.erase(connection);
  }

  // One page's bridge: its requests in, answers and state pushes out.
  struct BridgeSession {
    BridgeSession(std::shared_ptr<beast::tcp_stream> connection, beast::flat_buffer pending)
        : connection(std::move(connection)), ws(*this->connection, std::move(pending)) {}
    std::shared_ptr<beast::tcp_stream> connection;
    // Built on the same TCP connection, starting with the bytes left over from the HTTP read.
    websocket::stream<ReplayStream> ws;
    std::deque<std::string> outbox;
    // True while a drain coroutine runs; it keeps writes to one at a time, since a WebSocket takes
    // one outstanding write.
    bool writing = false;
    // Set when reading or writing fails; from then on, send drops new messages.
    bool closed = false;
  };

  // Queues the text and starts drain only when no drain is running, so messages go out in the
  // order they were sent.
  void send(const std::shared_ptr<BridgeSession>& session, std::string text) {
    if (session->closed) return;
    session->outbox.push_back(std::move(text));
    if (session->writing) return;
    session->writing = true;
    asio::co_spawn(io, drain(session), asio::detached);
  }

  asio::awaitable<void> drain(std::shared_ptr<BridgeSession> session) {
    try {
      while (!session->outbox.empty() && !session->closed) {
        std::string text = std::move(session->outbox.front());
        session->outbox.pop_front();
        co_await session->ws.async_write(asio::buffer(text), asio::use_awaitable);
        sdk::secureWipe(text);  // an answer may carry a phrase
      }
    } catch (const std::exception&) {
      // A failed write ends the session for sending; anything still queued stays unsent.
      session->closed = true;
    }
    // Reset even after an error, so writing never stays stuck at true.
    session->writing = false;
  }

  // Hands engine-thread output to the session on the server's thread.
  std::function<void(std::string)> deliverTo(const std::shared_ptr<BridgeSession>& session) {
    // Captures weak references only, so output arriving after the server or session is gone is
    // dropped. The posted task runs on the server's thread, where the session's fields may be
    // touched.
    return [weakState = weak_from_this(), weakSession = std::weak_ptr<BridgeSession>(session)](std::string text) {
      auto self = weakState.lock();
      if (!self) return;
      self->postToServer([weakState, weakSession, text = std::move(text)]() mutable {
        auto state = weakState.lock();
        auto session = weakSession.lock();
        if (state && session) state->send(session, std::move(text));
      });
    };
  }

  asio::awaitable<void> serveBridge(std::shared_ptr<beast::tcp_stream> connection,
                                    http::request<http::string_body> request, beast::flat_buffer pending) {
    auto session = std::make_shared<BridgeSession>(std::move(connection), std::move(pending));
    // The socket's own timeout is switched off; the WebSocket timeout options set next take over.
    session->connection->expires_never();
    session->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // Frames over this limit make async_read throw, which ends the session.
    session->ws.read_message_max(kMaxWebSocketMessageBytes);
    session->ws.text(true);
    co_await session->ws.async_accept(request, asio::use_awaitable);

    // The state watcher is registered only after the handshake. The returned function removes it
    // once the read loop ends.
    std::function<void()> unwatch = bridge.watchState(deliverTo(session));
    try {
      beast::flat_buffer buffer;
      while (true) {
        co_await session->ws.async_read(buffer, asio::use_awaitable);
        std::string text = beast::buffers_to_string(buffer.data());
        // The bridge wipes `text`; the frame's bytes are wiped here.
        sdk::secureWipe(buffer.data().data(), buffer.size());
        buffer.consume(buffer.size());
        // Every message is labelled as the main window, so the permission check treats the dev
        // page like the real one.
        bridge.handleMessage(std::string(kMainWindowLabel), std::move(text), deliverTo(session));
      }
    } catch (const std::exception&) {
      // Closed by the page, or a frame over the transport limit.
    }
    // Marking the session closed before unwatching makes any delivery still in flight a no-op.
    session->closed = true;
    unwatch();
  }

  asio::awaitable<void> acceptLoop() {
    // Rechecked on every loop, because stop() closes the acceptor and the destructor resets it.
    while (acceptor && acceptor->is_open()) {
      tcp::socket socket(io);
      boost::system::error_code error;
      co_await acceptor->async_accept(socket, asio::redirect_error(asio::use_awaitable, error));
      // operation_aborted comes from stop() closing the acceptor; other accept errors skip that
      // socket and keep listening.
      if (error == asio::error::operation_aborted || !acceptor || !acceptor->is_open()) break;
      if (error) continue;
      asio::co_spawn(io, serveConnection(std::make_shared<beast::tcp_stream>(std::move(socket))), asio::detached);
    }
  }
};

DevServer::DevServer(asio::io_context& io, Bridge& bridge, AssetLookup assets, std::string token, uint16_t port)
    : state_(std::make_shared<State>(io, bridge, std::move(assets), std::move(token))) {
  // Binds to the loopback address only, so nothing off this machine can connect.
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  boost::system::error_code error;
  tcp::acceptor& acceptor = *state_->acceptor;
  acceptor.open(endpoint.protocol(), error);
  // Each step runs only if the previous one succeeded, so the first failure is the one reported.
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) throw Error("Could not listen on 127.0.0.1:" + std::to_string(port) + ": " + error.message());
  state_->port = acceptor.local_endpoint().port();
}

// Stops first, then releases the acceptor and sockets here, because State itself may be released
// later on the engine thread.
DevServer::~DevServer() {
  stop();
  state_->acceptor.reset();
  state_->connections.clear();
}

uint16_t DevServer::port() const { return state_->port; }

// Only spawns the accept coroutine; no connection is accepted until the io_context runs.
void DevServer::start() { asio::co_spawn(state_->io, state_->acceptLoop(), asio::detached); }

// The flag is cleared under the lock before the sockets close, so no engine-thread task is posted
// once shutdown begins. Closing each socket makes its pending read fail, which ends its coroutine.
void DevServer::stop() {
  {
    std::lock_guard guard(state_->postMutex);
    state_->accepting = false;
  }
  boost::system::error_code ignored;
  if (state_->acceptor) state_->acceptor->close(ignored);
  for (const auto& connection : state_->connections) connection->socket().close(ignored);
}

}  // namespace tavro::host
