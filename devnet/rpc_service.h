// The node's WebSocket RPC: answers every request of sdk/rpc/messages.h from
// the chain state, keeps each connection's subscriptions, sends UTXO and
// DAA-score notifications after every change of the virtual (a new sink or
// a reorganisation), applies the RPC faults and holds back the answers to
// submissions a test asked it to.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "devnet/chain_state.h"
#include "devnet/faults.h"
#include "devnet/held_answers.h"
#include "sdk/rpc/rpc_server.h"

namespace tavro::devnet {

// One block as the RPC describes it: level-0 parents (the selected parent
// first, then the merged ones), verbose data, and the transactions when
// asked for.
sdk::RpcBlock toRpcBlock(const Block& block, bool includeTransactions);

class RpcService {
 public:
  // Most blocks one getBlocks page holds, and the transactions after which a
  // page ends early (at least one block is always returned).
  static constexpr size_t kPageBlocks = 100;
  static constexpr size_t kPageTransactions = 2000;

  RpcService(boost::asio::any_io_executor executor, uint16_t port, ChainState& chain,
             FaultState& faults, uint32_t blockMs);

  // Binds 127.0.0.1:port and starts serving; throws tavro::Error when the
  // port cannot be bound.
  void start();
  uint16_t port() const { return server_.port(); }
  // Stops serving; held answers are lost.
  void stop() {
    heldAnswers_.release(false);
    server_.stop();
  }

  // Drops every open connection at once.
  void dropConnections();
  // Answers server and DAG info with `networkId` in place of the chain's.
  void announceNetwork(std::string networkId) { announcedNetwork_ = std::move(networkId); }
  size_t connectionCount() const { return server_.sessions().size(); }
  // Answers to submissions held back for a test (/devnet/hold-submissions).
  HeldAnswers& heldAnswers() { return heldAnswers_; }
  const HeldAnswers& heldAnswers() const { return heldAnswers_; }

 private:
  struct Subscription {
    std::unordered_set<std::string> addresses;
    bool daaScore = false;
  };

  boost::asio::awaitable<std::optional<sdk::Bytes>> handle(std::shared_ptr<sdk::rpc::RpcSession> session,
                                                           sdk::rpc::RpcRequest request);
  boost::asio::awaitable<std::optional<sdk::Bytes>> dispatch(sdk::rpc::RpcSession& session,
                                                             const sdk::rpc::RpcRequest& request);
  void notify(const UtxoChanges& changes, uint64_t virtualDaaScore);

  // Address texts in their canonical form; throws on text that is not a
  // devnet address.
  std::vector<std::string> canonicalAddresses(const std::vector<std::string>& addresses) const;

  const std::string& announcedNetwork() const;

  ChainState& chain_;
  std::string announcedNetwork_;  // empty: the chain's own
  FaultState& faults_;
  HeldAnswers heldAnswers_;
  uint32_t blockMs_;
  sdk::rpc::RpcServer server_;
  std::unordered_map<uint64_t, Subscription> subscriptions_;  // by session id
};

}  // namespace tavro::devnet
