/*
 * Sends one HTTP or HTTPS GET under a single overall deadline. httpGet parses the URL with
 * parseHttpUrl and fixes the deadline, then runs get. get resolves through resolveBefore,
 * connects, adds TLS with the shared client context for https, and hands the stream to exchange
 * for one request and response. Each step arms the stream's expiry at the same deadline, so the
 * time left shrinks instead of restarting. httpGet turns Boost errors into EngineError kinds.
 */
#include "engine/services/http_client.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <openssl/ssl.h>

#include <memory>

#include "engine/support/engine_error.h"
#include "sdk/error.h"

namespace tavro::engine {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

std::shared_ptr<asio::ssl::context> clientTlsContext() {
  // The function-local static is built once, thread-safely, and shared by every HTTPS request;
  // peers are checked against the system's default trust paths.
  static const std::shared_ptr<asio::ssl::context> context = [] {
    auto made = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    made->set_default_verify_paths();
    made->set_verify_mode(asio::ssl::verify_peer);
    return made;
  }();
  return context;
}

bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Resolves `url`'s host, closing nothing: the caller's timer cancels the
// resolver when the deadline passes first.
asio::awaitable<tcp::resolver::results_type> resolveBefore(const HttpUrl& url, Clock::time_point deadline) {
  auto executor = co_await asio::this_coro::executor;
  auto resolver = std::make_shared<tcp::resolver>(executor);
  asio::steady_timer timer(executor, deadline);
  // The callback holds only a weak pointer, so it never touches a destroyed resolver; a cancelled
  // wait reports an error and does nothing.
  timer.async_wait([weak = std::weak_ptr<tcp::resolver>(resolver)](boost::system::error_code ec) {
    if (ec) return;
    if (auto live = weak.lock()) live->cancel();
  });
  boost::system::error_code ec;
  // redirect_error stores a failure, a cancel at the deadline included, in ec instead of throwing,
  // so it is reported as an EngineError naming the host.
  auto results = co_await resolver->async_resolve(url.host, url.port, asio::redirect_error(asio::use_awaitable, ec));
  timer.cancel();
  if (ec) throw EngineError(ErrorKind::NotConnected, "Could not resolve " + url.host + ": " + ec.message());
  co_return results;
}

// Stream is the plain TCP stream or the TLS stream over it, while socket is always the TCP layer
// that carries the expiry; for plain HTTP both name one object.
template <typename Stream>
asio::awaitable<HttpResponse> exchange(Stream& stream, beast::tcp_stream& socket, const HttpUrl& url,
                                       Clock::time_point deadline) {
  http::request<http::empty_body> request{http::verb::get, url.target, 11};
  request.set(http::field::host, url.host);
  request.set(http::field::accept, "application/json");
  request.set(http::field::user_agent, "tavro-wallet");
  // One request per connection; nothing is reused.
  request.set(http::field::connection, "close");
  socket.expires_at(deadline);
  co_await http::async_write(stream, request, asio::use_awaitable);

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // A body over the limit makes the read fail, which httpGet reports as a failed request unless
  // the deadline has passed.
  parser.body_limit(kMaxHttpBodyBytes);
  socket.expires_at(deadline);
  co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
  http::response<http::string_body> response = parser.release();
  co_return HttpResponse{response.result_int(), std::move(response.body())};
}

asio::awaitable<HttpResponse> get(const HttpUrl& url, Clock::time_point deadline) {
  auto executor = co_await asio::this_coro::executor;
  tcp::resolver::results_type endpoints = co_await resolveBefore(url, deadline);
  if (!url.secure) {
    beast::tcp_stream stream(executor);
    stream.expires_at(deadline);
    co_await stream.async_connect(endpoints, asio::use_awaitable);
    stream.socket().set_option(tcp::no_delay(true));
    co_return co_await exchange(stream, stream, url, deadline);
  }
  beast::ssl_stream<beast::tcp_stream> stream(executor, *clientTlsContext());
  // The server name must be set before the handshake; the verify callback below then checks the
  // certificate against the same host.
  if (!SSL_set_tlsext_host_name(stream.native_handle(), url.host.c_str())) {
    throw EngineError(ErrorKind::NotConnected, "Could not set the TLS server name for " + url.host + ".");
  }
  stream.set_verify_callback(asio::ssl::host_name_verification(url.host));
  beast::tcp_stream& socket = beast::get_lowest_layer(stream);
  socket.expires_at(deadline);
  co_await socket.async_connect(endpoints, asio::use_awaitable);
  socket.socket().set_option(tcp::no_delay(true));
  socket.expires_at(deadline);
  co_await stream.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
  co_return co_await exchange(stream, socket, url, deadline);
}

}  // namespace

HttpUrl parseHttpUrl(std::string_view url) {
  HttpUrl parsed;
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    parsed.secure = true;
    rest = url.substr(8);
  } else {
    throw EngineError(ErrorKind::InvalidInput, "URL must start with http:// or https://");
  }
  size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view target = authorityEnd == std::string_view::npos ? "" : rest.substr(authorityEnd);
  if (size_t fragment = target.find('#'); fragment != std::string_view::npos) target = target.substr(0, fragment);
  if (authority.find('@') != std::string_view::npos) throw EngineError(ErrorKind::InvalidInput, "URL must not carry user information");

  std::string_view portText;
  if (authority.starts_with("[")) {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) throw EngineError(ErrorKind::InvalidInput, "URL has an unclosed IPv6 address");
    // The brackets are removed, so "[::1]:8080" gives host "::1" and port "8080".
    parsed.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') throw EngineError(ErrorKind::InvalidInput, "URL has text after its IPv6 address");
      portText = after.substr(1);
      if (portText.empty()) throw EngineError(ErrorKind::InvalidInput, "URL has an empty port");
    }
  } else {
    size_t colon = authority.find(':');
    parsed.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = authority.substr(colon + 1);
      if (portText.empty()) throw EngineError(ErrorKind::InvalidInput, "URL has an empty port");
    }
  }
  if (parsed.host.empty()) throw EngineError(ErrorKind::InvalidInput, "URL has no host");
  if (!portText.empty()) {
    // Short-circuiting runs stoul only on at most five digits; "0" and "65536" are rejected, while
    // leading zeros as in "0080" pass and are kept as written.
    if (!isDigits(portText) || portText.size() > 5 || std::stoul(std::string(portText)) > 65535 ||
        std::stoul(std::string(portText)) == 0) {
      throw EngineError(ErrorKind::InvalidInput, "URL has an invalid port");
    }
    parsed.port = std::string(portText);
  } else {
    parsed.port = parsed.secure ? "443" : "80";
  }
  parsed.target = target.empty() ? "/" : target.starts_with("?") ? "/" + std::string(target) : std::string(target);
  return parsed;
}

asio::awaitable<HttpResponse> httpGet(std::string url, std::chrono::milliseconds timeout) {
  HttpUrl parsed = parseHttpUrl(url);
  // Parse errors are thrown before the deadline is set; the deadline then covers resolving,
  // connecting, handshake, writing and reading together.
  Clock::time_point deadline = Clock::now() + timeout;
  try {
    co_return co_await get(parsed, deadline);
  } catch (const boost::system::system_error& failure) {
    // Beast reports an expired stream as timeout; any other error after the deadline, such as an
    // aborted operation, also counts as a time-out.
    if (failure.code() == beast::error::timeout || Clock::now() >= deadline) {
      throw EngineError(ErrorKind::Timeout, "Request to " + parsed.host + " timed out after " + std::to_string(timeout.count()) + " ms.");
    }
    // EngineErrors already thrown, such as a failed resolve, are not system_error and pass through
    // unchanged.
    throw EngineError(ErrorKind::NotConnected, "Request to " + parsed.host + " failed: " + failure.code().message());
  }
}

std::string percentEncodePathSegment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                      byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      // The high and low nibbles index the hex digits, so a space gives "%20" and "/" gives "%2F";
      // each non-ASCII byte is encoded on its own.
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

}  // namespace tavro::engine
