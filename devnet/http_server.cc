/*
 * A small HTTP/1.1 server on loopback built on Boost.Beast coroutines. start() opens the acceptor
 * and spawns acceptLoop, which spawns one serve coroutine per connection; serve reads requests one
 * at a time, turns each into an HttpRequest with lower-cased header names, calls the handler and
 * writes its answer, repeating while the client asks for keep-alive. State is held by shared_ptr
 * and each coroutine keeps a reference, so it outlives HttpServer until they finish; stop() closes
 * the acceptor and every socket, which ends pending reads and lets each coroutine tidy up its own
 * connection.
 */
#include "devnet/http_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <cctype>
#include <list>

#include "sdk/error.h"

namespace tavro::devnet {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Requests whose headers exceed 16 KiB or whose body exceeds 4 MiB get a 413; one timeout bounds
// each read and each write.
constexpr size_t kHeaderLimit = 16 * 1024;
constexpr size_t kBodyLimit = 4 * 1024 * 1024;
constexpr std::chrono::seconds kReadTimeout{30};

// The extra headers are set after the three fixed ones, so a handler can override them;
// prepare_payload fills in Content-Length from the body.
http::response<http::string_body> toBeast(const HttpResponse& response, unsigned version, bool keepAlive) {
  http::response<http::string_body> out{static_cast<http::status>(response.status), version};
  out.set(http::field::server, "tavro-devnet");
  out.set(http::field::content_type, response.contentType);
  out.set(http::field::cache_control, "no-store");
  for (const auto& [name, value] : response.headers) out.set(name, value);
  out.keep_alive(keepAlive);
  out.body() = response.body;
  out.prepare_payload();
  return out;
}

}  // namespace

struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
  State(asio::any_io_executor executor, uint16_t port, HttpHandler handler)
      : executor(executor), acceptor(executor), port(port), handler(std::move(handler)) {}

  // An accept error while the acceptor is still open is skipped and accepting goes on; once stop()
  // has closed it, the loop ends.
  asio::awaitable<void> acceptLoop() {
    auto self = shared_from_this();
    while (acceptor.is_open()) {
      auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
      if (ec) {
        if (!acceptor.is_open()) co_return;
        continue;
      }
      socket.set_option(tcp::no_delay(true), ec);
      // A std::list keeps each connection's iterator valid while others are added and erased; the
      // serve coroutine erases its own entry when it ends.
      auto stream = connections.emplace(connections.end(), std::move(socket));
      asio::co_spawn(executor, serve(stream), asio::detached);
    }
  }

  asio::awaitable<void> serve(std::list<beast::tcp_stream>::iterator stream) {
    auto self = shared_from_this();
    beast::flat_buffer buffer;
    for (;;) {
      // A parser handles one message, so each request gets a fresh one, while the buffer persists
      // so bytes of a pipelined next request are kept.
      http::request_parser<http::string_body> parser;
      parser.header_limit(kHeaderLimit);
      parser.body_limit(kBodyLimit);
      stream->expires_after(kReadTimeout);
      auto [ec, bytes] = co_await http::async_read(*stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
      (void)bytes;
      if (ec) {
        // Only HTTP parse errors get an answer, sent as HTTP/1.1 with the connection closing; a
        // clean close between requests, a partial message, a timeout or a socket error end the
        // connection silently.
        if (ec.category() == http::make_error_code(http::error::bad_target).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message) {
          bool tooLarge = ec == http::error::body_limit || ec == http::error::header_limit;
          HttpResponse refusal{tooLarge ? 413u : 400u, "application/json",
                               tooLarge ? R"({"error":"request too large"})" : R"({"error":"malformed request"})"};
          co_await http::async_write(*stream, toBeast(refusal, 11, false), asio::as_tuple(asio::use_awaitable));
        }
        break;
      }
      auto& request = parser.get();
      HttpRequest plain{std::string(request.method_string()), std::string(request.target()), request.body(), {}};
      for (const auto& field : request) {
        std::string name(field.name_string());
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        plain.headers.emplace(std::move(name), std::string(field.value()));
      }
      HttpResponse response;
      // A handler exception derived from std::exception becomes a generic 500 JSON answer rather
      // than ending the connection.
      try {
        response = handler(plain);
      } catch (const std::exception&) {
        response = {500, "application/json", R"({"error":"internal error"})"};
      }
      bool keepAlive = request.keep_alive();
      stream->expires_after(kReadTimeout);
      auto [writeError, written] = co_await http::async_write(
          *stream, toBeast(response, request.version(), keepAlive), asio::as_tuple(asio::use_awaitable));
      (void)written;
      // A failed write or a request without keep-alive ends the loop.
      if (writeError || !keepAlive) break;
    }
    beast::error_code ignored;
    stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream->close();
    // Erasing destroys the stream; self keeps State alive until this point even if HttpServer is
    // gone.
    connections.erase(stream);
  }

  asio::any_io_executor executor;
  tcp::acceptor acceptor;
  uint16_t port;
  HttpHandler handler;
  std::list<beast::tcp_stream> connections;
};

HttpServer::HttpServer(asio::any_io_executor executor, uint16_t port, HttpHandler handler)
    : state_(std::make_shared<State>(executor, port, std::move(handler))) {}

HttpServer::~HttpServer() { stop(); }

void HttpServer::start() {
  tcp::endpoint endpoint{asio::ip::address_v4::loopback(), state_->port};
  beast::error_code ec;
  state_->acceptor.open(endpoint.protocol(), ec);
  // reuse_address lets a restarted devnet bind the port again while old connections linger in
  // TIME_WAIT.
  if (!ec) state_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) state_->acceptor.bind(endpoint, ec);
  if (!ec) state_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw Error("cannot listen on 127.0.0.1:" + std::to_string(state_->port) + ": " + ec.message());
  asio::co_spawn(state_->executor, state_->acceptLoop(), asio::detached);
}

uint16_t HttpServer::port() const {
  beast::error_code ec;
  auto endpoint = state_->acceptor.local_endpoint(ec);
  // Gives 0 when the acceptor is not open.
  return ec ? 0 : endpoint.port();
}

void HttpServer::stop() {
  beast::error_code ignored;
  state_->acceptor.close(ignored);
  // Sockets are only closed, not erased, so this loop does not invalidate its iterators; each
  // serve coroutine then fails its pending operation and erases its own entry.
  for (auto& stream : state_->connections) stream.socket().close(ignored);
}

}  // namespace tavro::devnet
