// A small HTTP/1.1 server on 127.0.0.1 for the devnet's web services. Each
// request is read whole (headers up to 16 KiB, body up to 4 MiB, 30 s to
// arrive), handed to one synchronous handler on the server's executor, and
// answered; connections are kept alive. Malformed or oversized requests get
// a 400 or 413 answer and the connection is closed.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavro::devnet {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // path and query, as sent
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
};

struct HttpResponse {
  unsigned status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // beyond the type and length
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpServer {
 public:
  HttpServer(boost::asio::any_io_executor executor, uint16_t port, HttpHandler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts accepting; throws tavro::Error when the port is taken.
  void start();
  uint16_t port() const;
  // Stops accepting and closes every connection.
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tavro::devnet
