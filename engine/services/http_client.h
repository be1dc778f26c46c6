// A small HTTP/1.1 client for the maker's web services and the IPFS gateway:
// GET over "http://" or "https://" (certificate chain and host name checked
// against the system trust store), with one deadline for the whole exchange
// after which the connection is aborted.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tavro::engine {

struct HttpUrl {
  bool secure = false;
  std::string host;    // without brackets for IPv6
  std::string port;    // "80" / "443" when the URL names none
  std::string target;  // path and query, "/" when empty
};

// Splits "http[s]://host[:port][/path][?query]". Throws tavro::Error naming
// the fault for any other form (other schemes, user info, empty host, bad
// port).
HttpUrl parseHttpUrl(std::string_view url);

struct HttpResponse {
  unsigned status = 0;
  std::string body;
};

// Largest body accepted; a larger one fails the request.
inline constexpr size_t kMaxHttpBodyBytes = 16 * 1024 * 1024;

// GETs `url` with "Accept: application/json". Any status is returned as it
// came; a connection, TLS or protocol failure throws tavro::Error, and so
// does an exchange still unfinished after `timeout` (the socket is closed at
// that moment, so nothing outlives the deadline).
boost::asio::awaitable<HttpResponse> httpGet(std::string url, std::chrono::milliseconds timeout);

// How the engine performs a GET (replaceable by tests): the URL and the time
// after which the request is aborted. httpGet is the real one.
using HttpGet = std::function<boost::asio::awaitable<HttpResponse>(std::string url, std::chrono::milliseconds)>;

// `text` percent-encoded for one path segment: everything but the unreserved
// characters A-Z a-z 0-9 - . _ ~ becomes %XX.
std::string percentEncodePathSegment(std::string_view text);

}  // namespace tavro::engine
