// A connection that first hands out bytes already read from it. A client may
// send its first WebSocket frames in the same write as the upgrade request;
// the HTTP parser reads them along with the request, and the WebSocket
// stream must see them before anything new from the socket.
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <sodium/utils.h>

#include <cstddef>
#include <utility>

namespace tavro::host {

class ReplayStream {
 public:
  using executor_type = boost::beast::tcp_stream::executor_type;

  // `connection` must outlive the stream; `pending` holds the bytes read
  // past the end of the upgrade request.
  ReplayStream(boost::beast::tcp_stream& connection, boost::beast::flat_buffer pending)
      : connection_(connection), pending_(std::move(pending)) {}

  executor_type get_executor() { return connection_.get_executor(); }
  boost::beast::tcp_stream& next_layer() { return connection_; }

  template <typename MutableBuffers, typename ReadHandler>
  auto async_read_some(const MutableBuffers& buffers, ReadHandler&& handler) {
    return boost::asio::async_initiate<ReadHandler, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, const MutableBuffers& buffers) {
          if (pending_.size() == 0) {
            connection_.async_read_some(buffers, std::move(handler));
            return;
          }
          std::size_t copied = boost::asio::buffer_copy(buffers, pending_.data());
          sodium_memzero(pending_.data().data(), copied);  // early frames may carry a secret
          pending_.consume(copied);
          boost::asio::post(get_executor(),
                            boost::beast::bind_front_handler(std::move(handler), boost::system::error_code(), copied));
        },
        handler, buffers);
  }

  template <typename ConstBuffers, typename WriteHandler>
  auto async_write_some(const ConstBuffers& buffers, WriteHandler&& handler) {
    return connection_.async_write_some(buffers, std::forward<WriteHandler>(handler));
  }

 private:
  boost::beast::tcp_stream& connection_;
  boost::beast::flat_buffer pending_;
};

// Closing the WebSocket closes the connection underneath.
inline void teardown(boost::beast::role_type role, ReplayStream& stream, boost::system::error_code& error) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), error);
}

template <typename TeardownHandler>
void async_teardown(boost::beast::role_type role, ReplayStream& stream, TeardownHandler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<TeardownHandler>(handler));
}

}  // namespace tavro::host
