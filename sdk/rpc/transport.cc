// The only file that instantiates Beast's WebSocket and TLS streams: they are
// expensive to compile, so everything else goes through Transport.
#include "sdk/rpc/transport.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <cctype>
#include <charconv>
#include <functional>

#include "sdk/error.h"

namespace tavro::sdk::rpc {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Makes each awaited operation return its error code as a tuple element instead of throwing, so
// read and write can hand errors back as values and connectTransport can look at a resolve failure
// after cancelling it.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// A silent peer is pinged after half of this and dropped after all of it.
constexpr std::chrono::seconds kIdleTimeout{30};

using PlainLayer = beast::tcp_stream;
using TlsLayer = beast::ssl_stream<beast::tcp_stream>;

bool isIpLiteral(const std::string& host) {
  error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

// Wraps a Beast WebSocket over either a plain TCP stream or a TLS stream on TCP, and kTls switches
// the TLS-only steps on at compile time. It is held by shared_ptr because the write timer's
// callback keeps a weak pointer to it.
template <class NextLayer>
class WsTransport final : public Transport, public std::enable_shared_from_this<WsTransport<NextLayer>> {
 public:
  static constexpr bool kTls = std::is_same_v<NextLayer, TlsLayer>;

  // The trailing arguments construct the stream. Client connections pass an executor and server
  // connections pass an accepted socket, and for TlsLayer the TLS context follows. tls_ is
  // declared before ws_, so it is built first and destroyed after the stream.
  template <class... Args>
  WsTransport(std::shared_ptr<ssl::context> tls, const TransportLimits& limits, Args&&... args)
      : tls_(std::move(tls)), ws_(std::forward<Args>(args)...), writeTimer_(ws_.get_executor()), limits_(limits) {
    // Every message goes out as one unfragmented binary frame. read_message_max makes Beast refuse
    // a larger incoming message, which is what makes read fail with a "too big" close.
    ws_.binary(true);
    ws_.auto_fragment(false);
    ws_.read_message_max(limits.maxMessageBytes);
  }

  asio::any_io_executor executor() override { return ws_.get_executor(); }

  asio::awaitable<error_code> read(beast::flat_buffer& buffer) override {
    buffer.clear();
    auto [ec, n] = co_await ws_.async_read(buffer, kTuple);
    // A text message is reported as bad_message even though it was read whole, so callers only
    // ever get binary payloads.
    if (!ec && ws_.got_text()) ec = make_error_code(boost::system::errc::bad_message);
    co_return ec;
  }

  asio::awaitable<error_code> write(std::span<const uint8_t> message) override {
    // The timer aborts the socket if the write outlasts limits_.writeTimeout, so a peer that stops
    // reading cannot stall the writer forever. It is cancelled afterwards so that a later expiry
    // cannot kill a healthy connection.
    armWriteTimer();
    auto [ec, n] = co_await ws_.async_write(asio::buffer(message.data(), message.size()), kTuple);
    writeTimer_.cancel();
    co_return ec;
  }

  asio::awaitable<void> close(uint16_t code, std::string reason) override {
    armWriteTimer();
    // The outcome of the close handshake is ignored and the socket is aborted either way, so close
    // always ends with the connection gone.
    co_await ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(code), reason), kTuple);
    writeTimer_.cancel();
    abort();
  }

  // Closing the lowest-layer socket makes pending operations on every layer fail. Errors are
  // discarded because this must not throw.
  void abort() noexcept override {
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  asio::awaitable<void> handshakeAsClient(const tcp::resolver::results_type& endpoints, const WebSocketUrl& url) {
    auto& tcpLayer = beast::get_lowest_layer(ws_);
    // async_connect tries the resolved endpoints in turn until one connects. no_delay turns off
    // Nagle's algorithm so that small RPC frames are sent at once.
    co_await tcpLayer.async_connect(endpoints, asio::use_awaitable);
    tcpLayer.socket().set_option(tcp::no_delay(true));
    if constexpr (kTls) {
      auto& tlsLayer = ws_.next_layer();
      // The peer's certificate chain must verify against the context's trust store, and the
      // certificate must match url.host.
      tlsLayer.set_verify_mode(ssl::verify_peer);
      tlsLayer.set_verify_callback(ssl::host_name_verification(url.host));
      // SNI names hosts only, never addresses.
      if (!isIpLiteral(url.host) && !SSL_set_tlsext_host_name(tlsLayer.native_handle(), url.host.c_str()))
        throw boost::system::system_error(error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
      co_await tlsLayer.async_handshake(ssl::stream_base::client, asio::use_awaitable);
    }
    // The caller's deadline covers the handshake; afterwards ping a silent node.
    websocket::stream_base::timeout timeouts{websocket::stream_base::none(), kIdleTimeout, true};
    ws_.set_option(timeouts);
    // Only an IPv6 host contains ':', and it is put back in brackets for the Host header, e.g.
    // host "::1" with port "8443" gives "[::1]:8443".
    std::string hostHeader = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    co_await ws_.async_handshake(hostHeader + ":" + url.port, url.target, asio::use_awaitable);
  }

  asio::awaitable<void> handshakeAsServer(std::chrono::milliseconds handshakeTimeout) {
    auto& tcpLayer = beast::get_lowest_layer(ws_);
    tcpLayer.socket().set_option(tcp::no_delay(true));
    if constexpr (kTls) {
      // The WebSocket timeouts set below apply only to WebSocket operations, so the TCP stream's
      // own deadline bounds the TLS handshake. It is then cleared so that it cannot later cut an
      // established connection.
      tcpLayer.expires_after(handshakeTimeout);
      co_await ws_.next_layer().async_handshake(ssl::stream_base::server, asio::use_awaitable);
      tcpLayer.expires_never();
    }
    // Beast's suggested server settings supply the idle handling, and only the handshake limit is
    // replaced by the caller's value.
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.handshake_timeout = handshakeTimeout;
    ws_.set_option(timeouts);
    co_await ws_.async_accept(asio::use_awaitable);
  }

 private:
  // Re-arming the same timer cancels any earlier wait, and a cancelled wait reports an error and
  // is ignored. The weak pointer lets the transport be destroyed while a wait is pending without
  // the callback touching freed memory.
  void armWriteTimer() {
    writeTimer_.expires_after(limits_.writeTimeout);
    writeTimer_.async_wait([weak = this->weak_from_this()](error_code ec) {
      if (ec) return;
      if (auto self = weak.lock()) self->abort();
    });
  }

  std::shared_ptr<ssl::context> tls_;  // outlives the stream that uses it
  websocket::stream<NextLayer> ws_;
  asio::steady_timer writeTimer_;
  TransportLimits limits_;
};

// The client is restricted to TLS 1.2 or later. An empty PEM string means the system's default
// trust store; otherwise only the given certificates are added as authorities.
std::shared_ptr<ssl::context> clientTlsContext(const std::string& trustedPem) {
  auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
  ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                   ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  if (trustedPem.empty()) {
    ctx->set_default_verify_paths();
  } else {
    ctx->add_certificate_authority(asio::buffer(trustedPem));
  }
  ctx->set_verify_mode(ssl::verify_peer);
  return ctx;
}

// Fires `onExpire` once when the deadline passes, unless disarmed first.
struct Watchdog {
  explicit Watchdog(asio::any_io_executor executor) : timer(executor) {}
  asio::steady_timer timer;
  // connectTransport points onExpire at whichever step is in flight and clears it between steps.
  // expired stays set after firing, so each step can tell a time-out from its own failure.
  std::function<void()> onExpire;
  bool expired = false;
};

}  // namespace

WebSocketUrl parseWebSocketUrl(std::string_view text) {
  auto invalid = [&](std::string_view why) -> Error {
    return Error("Invalid node URL \"" + std::string(text) + "\": " + std::string(why));
  };
  for (unsigned char c : text)
    if (c <= 0x20 || c >= 0x7f) throw invalid("it contains spaces or control characters");
  WebSocketUrl url;
  std::string_view rest;
  auto startsWith = [&](std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
  };
  if (startsWith("wss://")) {
    url.secure = true;
    rest = text.substr(6);
  } else if (startsWith("ws://")) {
    rest = text.substr(5);
  } else {
    throw invalid("it must start with ws:// or wss://");
  }
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) url.target = std::string(rest.substr(slash));
  if (authority.find('@') != std::string_view::npos) throw invalid("user names are not supported");
  std::string_view port;
  // A bracketed host has its brackets stripped, and only ":port" may follow the closing bracket.
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) throw invalid("unclosed '['");
    url.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() == ':') port = after.substr(1);
    else if (!after.empty()) throw invalid("unexpected text after the address");
  } else {
    // Without brackets the last colon splits host from port, so "host:8080" gives port "8080".
    // "host" alone leaves the port empty and fails below.
    size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
      url.host = std::string(authority.substr(0, colon));
      port = authority.substr(colon + 1);
    } else {
      url.host = std::string(authority);
    }
  }
  if (url.host.empty()) throw invalid("the host is missing");
  unsigned portNumber = 0;
  // The whole port text must be consumed and lie in 1..65535: "80x" fails the end check and
  // "65536" fails the range check.
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), portNumber);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || portNumber == 0 || portNumber > 65535)
    throw invalid("the port is missing or not a number from 1 to 65535");
  url.port = std::string(port);
  return url;
}

// One timer bounds resolving, connecting and both handshakes. Its callback holds only a weak
// pointer, so once the coroutine ends and the Watchdog is freed, the cancelled wait does nothing.
asio::awaitable<std::shared_ptr<Transport>> connectTransport(asio::any_io_executor executor, const WebSocketUrl& url,
                                                             const ClientTransportOptions& options,
                                                             std::chrono::milliseconds timeout) {
  auto watchdog = std::make_shared<Watchdog>(executor);
  watchdog->timer.expires_after(timeout);
  watchdog->timer.async_wait([weak = std::weak_ptr<Watchdog>(watchdog)](error_code ec) {
    auto w = weak.lock();
    if (ec || !w) return;
    w->expired = true;
    if (w->onExpire) w->onExpire();
  });
  auto timedOut = [] { return boost::system::system_error(make_error_code(boost::system::errc::timed_out)); };

  tcp::resolver resolver(executor);
  // On expiry the resolver is cancelled and async_resolve finishes with an error. expired is
  // checked before resolveError so that this case reports timed_out rather than the cancellation
  // error.
  watchdog->onExpire = [&resolver] { resolver.cancel(); };
  auto [resolveError, endpoints] = co_await resolver.async_resolve(url.host, url.port, kTuple);
  watchdog->onExpire = nullptr;
  if (watchdog->expired) throw timedOut();
  if (resolveError) throw boost::system::system_error(resolveError);

  std::shared_ptr<Transport> transport;
  try {
    if (url.secure) {
      auto ctx = clientTlsContext(options.trustedCertificatesPem);
      auto t = std::make_shared<WsTransport<TlsLayer>>(ctx, options.limits, executor, *ctx);
      // On expiry the transport's socket is aborted, which fails whichever handshake step is
      // pending. The lambda's shared_ptr keeps the transport alive until onExpire is replaced.
      watchdog->onExpire = [t] { t->abort(); };
      co_await t->handshakeAsClient(endpoints, url);
      transport = t;
    } else {
      auto t = std::make_shared<WsTransport<PlainLayer>>(nullptr, options.limits, executor);
      watchdog->onExpire = [t] { t->abort(); };
      co_await t->handshakeAsClient(endpoints, url);
      transport = t;
    }
  } catch (const boost::system::system_error&) {
    watchdog->onExpire = nullptr;
    if (!watchdog->expired) throw;
  }
  watchdog->onExpire = nullptr;
  // The deadline can also fire after the handshake finished but before this check. The finished
  // transport is then aborted, and the call still times out.
  if (watchdog->expired) {
    if (transport) transport->abort();
    throw timedOut();
  }
  co_return transport;
}

// The transport holds the shared TLS context for its whole life, and without tls the connection is
// plain WebSocket. A handshake failure propagates and releases the half-built transport.
asio::awaitable<std::shared_ptr<Transport>> acceptTransport(tcp::socket socket, std::shared_ptr<ssl::context> tls,
                                                            const TransportLimits& limits,
                                                            std::chrono::milliseconds handshakeTimeout) {
  if (tls) {
    auto t = std::make_shared<WsTransport<TlsLayer>>(tls, limits, std::move(socket), *tls);
    co_await t->handshakeAsServer(handshakeTimeout);
    co_return t;
  }
  auto t = std::make_shared<WsTransport<PlainLayer>>(nullptr, limits, std::move(socket));
  co_await t->handshakeAsServer(handshakeTimeout);
  co_return t;
}

}  // namespace tavro::sdk::rpc
