// The wallet's client of a Tavro node: one WebSocket connection ("ws://" or
// "wss://") carrying the binary RPC of sdk/rpc/messages.h.
//
// Threading: the client, its calls and its callbacks all run on the executor
// it was made with, which must not run handlers concurrently (an io_context
// run by one thread, or a strand). Calls may overlap freely: each request
// carries an id and the answers may arrive in any order.
//
// Failures throw tavro::Error with a message for the user:
//  - a call while disconnected fails at once ("Not connected to the node.");
//  - a connection that ends fails every pending call ("Node connection
//    closed (...)") and fires onDisconnect;
//  - a node's error answer fails the call with the node's text verbatim;
//  - an answer that does not decode fails only the call it answers; a frame
//    that cannot be attributed to a call drops the connection.
// Calls have no time-out of their own (callers race them with a timer); a
// write that cannot complete within `writeTimeout` drops the connection.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/rpc/messages.h"

namespace tavro::sdk {

enum class Encoding { Borsh };
enum class ConnectStrategy { Fallback };  // try once, no retry loop

struct RpcClientOptions {
  std::string url;  // "ws://host:port[/path]" or "wss://host:port[/path]"
  Encoding encoding = Encoding::Borsh;
  std::string networkId;
  // Test only: PEM certificates trusted in place of the system trust store.
  // Host names are verified either way.
  std::string trustedCertificatesPem;
  std::chrono::milliseconds writeTimeout{30000};
  // Largest incoming message accepted; a larger one drops the connection.
  size_t maxMessageBytes = 64 * 1024 * 1024;
};

struct ConnectOptions {
  ConnectStrategy strategy = ConnectStrategy::Fallback;
  uint32_t timeoutDuration = 8000;  // milliseconds for TCP, TLS and WebSocket handshakes together
};

class RpcClient {
 public:
  // No I/O happens until connect(). Throws tavro::Error on an unusable url.
  RpcClient(boost::asio::any_io_executor executor, RpcClientOptions options);
  // Drops the connection; no callback runs after destruction, and pending
  // calls fail with the closed-connection message.
  ~RpcClient();
  RpcClient(const RpcClient&) = delete;
  RpcClient& operator=(const RpcClient&) = delete;

  // Connects once. Fails with "Could not connect to the node at {url}: {why}"
  // or, when the handshakes take longer than the time-out, "Could not connect
  // to the node at {url} within {ms} ms.". Connecting while connected is a
  // no-op. onConnect fires after a successful connect.
  boost::asio::awaitable<void> connect(ConnectOptions options = {});
  // Closes the connection; pending calls fail, onDisconnect fires if a
  // connection was open. Never throws.
  void disconnect() noexcept;
  bool isConnected() const;
  const std::string& url() const;
  const std::string& networkId() const;

  // Listeners (one of each; a later call replaces the earlier one). Called on
  // the client's executor, never from inside a client call.
  void onConnect(std::function<void()> listener);
  // `reason` says why the connection ended.
  void onDisconnect(std::function<void(const std::string& reason)> listener);
  void onUtxosChanged(std::function<void(const UtxosChangedNotification&)> listener);
  void onVirtualDaaScoreChanged(std::function<void(const VirtualDaaScoreChangedNotification&)> listener);

  boost::asio::awaitable<GetServerInfoResponse> getServerInfo();
  boost::asio::awaitable<GetUtxosByAddressesResponse> getUtxosByAddresses(std::vector<std::string> addresses);
  boost::asio::awaitable<GetBalancesByAddressesResponse> getBalancesByAddresses(std::vector<std::string> addresses);
  boost::asio::awaitable<GetBlockDagInfoResponse> getBlockDagInfo();
  boost::asio::awaitable<GetBlocksResponse> getBlocks(GetBlocksRequest request);
  boost::asio::awaitable<GetBlockResponse> getBlock(GetBlockRequest request);
  // A rejection fails with the node's reason text, unchanged.
  boost::asio::awaitable<SubmitTransactionResponse> submitTransaction(SubmitTransactionRequest request);
  boost::asio::awaitable<GetFeeEstimateResponse> getFeeEstimate();
  // Notifications for these addresses arrive through onUtxosChanged.
  boost::asio::awaitable<void> subscribeUtxosChanged(std::vector<std::string> addresses);
  boost::asio::awaitable<void> unsubscribeUtxosChanged(std::vector<std::string> addresses);
  boost::asio::awaitable<void> subscribeVirtualDaaScoreChanged();
  boost::asio::awaitable<void> unsubscribeVirtualDaaScoreChanged();

 private:
  struct State;
  template <class Response, class Request>
  boost::asio::awaitable<Response> call(RpcMethod method, Request request);

  std::shared_ptr<State> state_;
};

}  // namespace tavro::sdk
