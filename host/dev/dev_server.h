// The development server: the front-end over HTTP and the bridge
// over one WebSocket, on 127.0.0.1 only, guarded by a per-run token and an
// Origin check. A build tool; never part of the shipped program.
#pragma once

#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "host/core/asset_server.h"
#include "host/core/bridge.h"

namespace tavro::host {

class DevServer {
 public:
  // Binds 127.0.0.1:`port` (0: a free port) on `io`. Throws tavro::Error when
  // the port cannot be bound. `bridge` must outlive the server. `assets`
  // supplies the front-end's files (the embedded table or a folder).
  DevServer(boost::asio::io_context& io, Bridge& bridge, AssetLookup assets, std::string token, uint16_t port);
  ~DevServer();

  uint16_t port() const;

  // Starts accepting connections (runs on `io`).
  void start();

  // Stops accepting, closes every connection and drops answers that are
  // still on their way from the engine. Call on `io`'s thread.
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tavro::host
