/*
 * Runs the client side of the node RPC over one Transport per connect(). connect() performs the
 * handshakes, installs a Connection and spawns readLoop(). Each call() registers a PendingCall
 * under a fresh id, queues the request on the connection's Outbox and sleeps on a timer.
 * dispatch() hands each response to its call and each notification to its listener. lose() ends a
 * connection once: it fails every pending call, and it posts onDisconnect only if that connection
 * is still the current one.
 */
#include "sdk/rpc/rpc_client.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>

#include <unordered_map>

#include "sdk/error.h"
#include "sdk/rpc/outbox.h"
#include "sdk/rpc/transport.h"

namespace tavro::sdk {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

// One request waiting for its answer.
struct PendingCall {
  // The timer expires at time_point::max(), so in practice it wakes only through cancel(). call()
  // awaits it with as_tuple, so the cancellation arrives as a value rather than an exception.
  explicit PendingCall(asio::any_io_executor executor) : wake(executor, asio::steady_timer::time_point::max()) {}
  asio::steady_timer wake;  // cancelled when the answer (or a failure) is in
  bool done = false;
  std::optional<std::string> error;
  bool connectionLost = false;  // `error` is the end of the connection
  boost::beast::flat_buffer frame;  // the whole response frame
  // Where the body starts inside frame, so call() can decode the body in place instead of copying
  // it out.
  size_t bodyOffset = 0;

  // steady_timer::cancel() affects only waits already started, so done tells call() not to begin a
  // wait that nothing would end.
  void finish() {
    done = true;
    wake.cancel();
  }
};

// One established connection; the client makes a new one per connect.
struct Connection {
  std::shared_ptr<rpc::Transport> transport;
  std::shared_ptr<rpc::Outbox> outbox;
  // Keyed by request id. An entry leaves when its response arrives or when lose() fails it.
  std::unordered_map<uint64_t, std::shared_ptr<PendingCall>> pending;
  // Cleared by lose(). readLoop stops on it, and lose() returns early when it is already false.
  bool open = true;
};

// Maps the error that ended a read to the reason text used by lose(). Unknown codes fall back to
// the error's own message; for example, eof yields "closed by the node" and the caller sees "Node
// connection closed (closed by the node).".
std::string describeEnd(const error_code& ec, size_t maxMessageBytes) {
  namespace ws = boost::beast::websocket;
  if (ec == ws::error::closed || ec == asio::error::eof || ec == asio::error::connection_reset)
    return "closed by the node";
  if (ec == ws::error::message_too_big)
    return "a message from the node exceeded " + std::to_string(maxMessageBytes) + " bytes";
  if (ec == boost::system::errc::bad_message) return "the node sent a text message";
  if (ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) return "connection aborted";
  if (ec == boost::beast::error::timeout) return "the node stopped answering";
  return ec.message();
}

}  // namespace

// Shared by RpcClient and by every coroutine and posted callback through shared_from_this(). This
// lets it outlive a destroyed client while reads or calls are still suspended.
struct RpcClient::State : std::enable_shared_from_this<RpcClient::State> {
  asio::any_io_executor executor;
  RpcClientOptions options;
  rpc::WebSocketUrl url;
  std::shared_ptr<Connection> connection;
  // Ids start at 1 and only grow, across all connections of this client.
  uint64_t nextId = 1;
  uint64_t connectGeneration = 0;  // bumped by disconnect() to cancel a connect in progress
  // Makes a second connect() that overlaps the first fail instead of opening two transports.
  bool connecting = false;
  bool destroyed = false;

  std::function<void()> connectListener;
  std::function<void(const std::string&)> disconnectListener;
  std::function<void(const UtxosChangedNotification&)> utxosChangedListener;
  std::function<void(const VirtualDaaScoreChangedNotification&)> daaScoreListener;

  // Ends `conn`: every pending call fails, listeners hear of it.
  void lose(const std::shared_ptr<Connection>& conn, const std::string& reason) {
    // Makes lose() take effect once per connection, even when a read error and a write failure
    // both report the end.
    if (!conn->open) return;
    conn->open = false;
    // Stopping the outbox discards requests not yet written before the transport is aborted.
    conn->outbox->stop();
    conn->transport->abort();
    // Moving the map out leaves conn->pending empty, so a later lookup finds no call to answer or
    // fail twice. The clear() makes the moved-from map's state definite.
    auto pending = std::move(conn->pending);
    conn->pending.clear();
    for (auto& [id, call] : pending) {
      call->error = "Node connection closed (" + reason + ").";
      call->connectionLost = true;
      call->finish();
    }
    // Only the client's current connection is reset and reported. A connection that is no longer
    // current fails its calls without firing onDisconnect.
    if (connection == conn) {
      connection.reset();
      // The listener is posted rather than called, so it never runs inside disconnect(), the
      // destructor or a client call. destroyed is checked when it finally runs.
      asio::post(executor, [self = shared_from_this(), reason] {
        if (!self->destroyed && self->disconnectListener) self->disconnectListener(reason);
      });
    }
  }

  // Reads frames until the connection ends.
  asio::awaitable<void> readLoop(std::shared_ptr<Connection> conn) {
    auto self = shared_from_this();
    // A single buffer serves every read. When dispatch() gives a response frame to a call, it
    // leaves a fresh buffer in its place.
    boost::beast::flat_buffer buffer;
    while (conn->open) {
      error_code ec = co_await conn->transport->read(buffer);
      if (ec) {
        lose(conn, describeEnd(ec, options.maxMessageBytes));
        co_return;
      }
      if (!dispatch(*conn, buffer)) {
        lose(conn, "malformed frame from the node");
        co_return;
      }
    }
  }

  // Hands one frame to its call or listener; false when the frame cannot be
  // attributed (the connection is then dropped).
  bool dispatch(Connection& conn, boost::beast::flat_buffer& buffer) {
    // flat_buffer keeps its bytes contiguous, so one span covers the whole frame.
    std::span<const uint8_t> bytes(static_cast<const uint8_t*>(buffer.data().data()), buffer.size());
    RpcFrame frame;
    try {
      frame = decodeFrameHeader(bytes);
    } catch (const Error&) {
      return false;
    }
    switch (frame.kind) {
      // The client never serves requests, so a request from the node counts as unattributable and
      // drops the connection.
      case RpcFrameKind::Request:
        return false;
      case RpcFrameKind::Response: {
        auto it = conn.pending.find(frame.id);
        // A response whose id is not pending (already answered, failed, or never sent) drops the
        // connection.
        if (it == conn.pending.end()) return false;
        auto call = it->second;
        conn.pending.erase(it);
        // Code 1 marks an error answer whose body is the node's text; every other code is treated
        // as success.
        if (frame.code == 1) {
          try {
            call->error = decodeErrorText(frame.body);
          } catch (const Error& e) {
            call->error = std::string("Malformed error answer from the node: ") + e.what();
          }
        } else {
          // For example, a 40-byte frame with a 30-byte body gives bodyOffset 10.
          call->bodyOffset = bytes.size() - frame.body.size();
          // The whole buffer moves into the call, so the span call() builds over it stays valid
          // after the read loop continues.
          call->frame = std::move(buffer);
          buffer = boost::beast::flat_buffer();
        }
        call->finish();
        return true;
      }
      case RpcFrameKind::Notification:
        return notify(frame);
    }
    return false;
  }

  // Runs the listener synchronously from the read loop. A body that fails to decode returns false
  // and drops the connection; a missing listener simply discards the notification.
  bool notify(const RpcFrame& frame) {
    try {
      switch (static_cast<RpcNotificationKind>(frame.code)) {
        case RpcNotificationKind::UtxosChanged: {
          auto n = decodeBody<UtxosChangedNotification>(frame.body);
          if (utxosChangedListener) utxosChangedListener(n);
          return true;
        }
        case RpcNotificationKind::VirtualDaaScoreChanged: {
          auto n = decodeBody<VirtualDaaScoreChangedNotification>(frame.body);
          if (daaScoreListener) daaScoreListener(n);
          return true;
        }
      }
    } catch (const Error&) {
      return false;
    }
    return true;  // a kind this client does not know: ignored
  }
};

RpcClient::RpcClient(asio::any_io_executor executor, RpcClientOptions options)
    : state_(std::make_shared<State>()) {
  state_->executor = std::move(executor);
  // options.url is parsed before options is moved into the state, so a bad url throws before any
  // I/O.
  state_->url = rpc::parseWebSocketUrl(options.url);
  state_->options = std::move(options);
}

RpcClient::~RpcClient() {
  // Listeners are cleared and destroyed is set before disconnect(), so the onDisconnect callback
  // it posts finds nothing to run.
  state_->destroyed = true;
  state_->connectListener = nullptr;
  state_->disconnectListener = nullptr;
  state_->utxosChangedListener = nullptr;
  state_->daaScoreListener = nullptr;
  disconnect();
}

asio::awaitable<void> RpcClient::connect(ConnectOptions options) {
  // This local copy keeps the state alive across the awaits below, even if the client is destroyed
  // meanwhile.
  auto state = state_;
  if (state->connection) co_return;
  if (state->connecting) throw Error("Already connecting to the node at " + state->options.url + ".");
  state->connecting = true;
  // disconnect() or the destructor during the handshakes changes the generation or sets destroyed.
  // The check after the await then aborts the new transport and fails instead of installing it.
  uint64_t generation = state->connectGeneration;
  rpc::ClientTransportOptions transportOptions;
  transportOptions.limits.maxMessageBytes = state->options.maxMessageBytes;
  transportOptions.limits.writeTimeout = state->options.writeTimeout;
  transportOptions.trustedCertificatesPem = state->options.trustedCertificatesPem;

  std::shared_ptr<rpc::Transport> transport;
  std::string failure;
  try {
    transport = co_await rpc::connectTransport(state->executor, state->url, transportOptions,
                                               std::chrono::milliseconds(options.timeoutDuration));
  } catch (const boost::system::system_error& e) {
    // Only a timed_out code gets the message that names the time-out in milliseconds.
    if (e.code() == boost::system::errc::timed_out) {
      failure = "Could not connect to the node at " + state->options.url + " within " +
                std::to_string(options.timeoutDuration) + " ms.";
    } else {
      failure = "Could not connect to the node at " + state->options.url + ": " + e.code().message();
    }
  }
  // Cleared before any throw, so a failed or cancelled connect can be retried.
  state->connecting = false;
  if (!failure.empty()) throw Error(failure);
  if (state->destroyed || generation != state->connectGeneration) {
    transport->abort();
    throw Error("Connecting to the node at " + state->options.url + " was cancelled.");
  }

  auto conn = std::make_shared<Connection>();
  conn->transport = transport;
  // The failure callback holds weak pointers, so the outbox, which the connection owns, forms no
  // ownership cycle with the connection or the state. If either is gone, the failure is ignored.
  std::weak_ptr<Connection> weakConn = conn;
  std::weak_ptr<State> weakState = state;
  conn->outbox = std::make_shared<rpc::Outbox>(transport, [weakConn, weakState](error_code ec) {
    auto c = weakConn.lock();
    auto s = weakState.lock();
    if (c && s) s->lose(c, "sending failed: " + ec.message());
  });
  // The connection is installed before the read loop starts and before onConnect is posted. The
  // posted listener re-checks connection so it stays silent if the connection was already lost.
  state->connection = conn;
  asio::co_spawn(state->executor, state->readLoop(conn), asio::detached);
  asio::post(state->executor, [state] {
    if (!state->destroyed && state->connection && state->connectListener) state->connectListener();
  });
}

void RpcClient::disconnect() noexcept {
  // Bumped even when no connection exists, which cancels a connect still in its handshakes.
  ++state_->connectGeneration;
  if (auto conn = state_->connection) state_->lose(conn, "disconnected");
}

bool RpcClient::isConnected() const { return state_->connection != nullptr; }
const std::string& RpcClient::url() const { return state_->options.url; }
const std::string& RpcClient::networkId() const { return state_->options.networkId; }

void RpcClient::onConnect(std::function<void()> listener) { state_->connectListener = std::move(listener); }
void RpcClient::onDisconnect(std::function<void(const std::string&)> listener) {
  state_->disconnectListener = std::move(listener);
}
void RpcClient::onUtxosChanged(std::function<void(const UtxosChangedNotification&)> listener) {
  state_->utxosChangedListener = std::move(listener);
}
void RpcClient::onVirtualDaaScoreChanged(std::function<void(const VirtualDaaScoreChangedNotification&)> listener) {
  state_->daaScoreListener = std::move(listener);
}

template <class Response, class Request>
asio::awaitable<Response> RpcClient::call(RpcMethod method, Request request) {
  // The client may be destroyed while this call waits: hold the state.
  auto state = state_;
  // Snapshot of the connection at call time. A later reconnect does not move this call to the new
  // connection.
  auto conn = state->connection;
  if (!conn) throw Error("Not connected to the node.");
  uint64_t id = state->nextId++;
  auto call = std::make_shared<PendingCall>(state->executor);
  // Registered before the send, so the response can always be matched and lose() fails this call
  // too.
  conn->pending.emplace(id, call);
  conn->outbox->send(encodeRequestFrame(id, method, request));
  // The timer's aborted result is deliberately ignored; the outcome is read from the call's
  // fields.
  if (!call->done) co_await call->wake.async_wait(asio::as_tuple(asio::use_awaitable));
  // Checked before the generic error, so a lost connection surfaces as ConnectionLost rather than
  // plain Error.
  if (call->connectionLost) throw ConnectionLost(*call->error);
  if (call->error) throw Error(*call->error);
  // Views the body inside the frame the call now owns, starting at bodyOffset.
  std::span<const uint8_t> body(static_cast<const uint8_t*>(call->frame.data().data()) + call->bodyOffset,
                                call->frame.size() - call->bodyOffset);
  try {
    co_return decodeBody<Response>(body);
  } catch (const Error& e) {
    // A body that does not decode fails only this call; the connection stays open.
    throw Error("Malformed answer from the node to " + rpcMethodName(static_cast<uint8_t>(method)) + ": " +
                e.what());
  }
}

asio::awaitable<GetServerInfoResponse> RpcClient::getServerInfo() {
  return call<GetServerInfoResponse>(RpcMethod::GetServerInfo, GetServerInfoRequest{});
}
asio::awaitable<GetUtxosByAddressesResponse> RpcClient::getUtxosByAddresses(std::vector<std::string> addresses) {
  return call<GetUtxosByAddressesResponse>(RpcMethod::GetUtxosByAddresses,
                                           GetUtxosByAddressesRequest{std::move(addresses)});
}
asio::awaitable<GetBalancesByAddressesResponse> RpcClient::getBalancesByAddresses(std::vector<std::string> addresses) {
  return call<GetBalancesByAddressesResponse>(RpcMethod::GetBalancesByAddresses,
                                              GetBalancesByAddressesRequest{std::move(addresses)});
}
asio::awaitable<GetBlockDagInfoResponse> RpcClient::getBlockDagInfo() {
  return call<GetBlockDagInfoResponse>(RpcMethod::GetBlockDagInfo, GetBlockDagInfoRequest{});
}
asio::awaitable<GetBlocksResponse> RpcClient::getBlocks(GetBlocksRequest request) {
  return call<GetBlocksResponse>(RpcMethod::GetBlocks, std::move(request));
}
asio::awaitable<GetBlockResponse> RpcClient::getBlock(GetBlockRequest request) {
  return call<GetBlockResponse>(RpcMethod::GetBlock, std::move(request));
}
asio::awaitable<SubmitTransactionResponse> RpcClient::submitTransaction(SubmitTransactionRequest request) {
  return call<SubmitTransactionResponse>(RpcMethod::SubmitTransaction, std::move(request));
}
asio::awaitable<GetFeeEstimateResponse> RpcClient::getFeeEstimate() {
  return call<GetFeeEstimateResponse>(RpcMethod::GetFeeEstimate, GetFeeEstimateRequest{});
}
// The requests are built before co_await: g++ 12 destroys a braced temporary
// inside a co_await expression twice.
asio::awaitable<void> RpcClient::subscribeUtxosChanged(std::vector<std::string> addresses) {
  SubscribeUtxosChangedRequest request{std::move(addresses)};
  co_await call<SubscriptionResponse>(RpcMethod::SubscribeUtxosChanged, std::move(request));
}
asio::awaitable<void> RpcClient::unsubscribeUtxosChanged(std::vector<std::string> addresses) {
  UnsubscribeUtxosChangedRequest request{std::move(addresses)};
  co_await call<SubscriptionResponse>(RpcMethod::UnsubscribeUtxosChanged, std::move(request));
}
asio::awaitable<void> RpcClient::subscribeVirtualDaaScoreChanged() {
  SubscribeVirtualDaaScoreChangedRequest request;
  co_await call<SubscriptionResponse>(RpcMethod::SubscribeVirtualDaaScoreChanged, request);
}
asio::awaitable<void> RpcClient::unsubscribeVirtualDaaScoreChanged() {
  UnsubscribeVirtualDaaScoreChangedRequest request;
  co_await call<SubscriptionResponse>(RpcMethod::UnsubscribeVirtualDaaScoreChanged, request);
}

}  // namespace tavro::sdk
