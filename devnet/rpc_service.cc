/*
 * Serves the devnet's RPC: each request passes through handle, which applies the active faults and
 * may hold back a submission's answer, and then through dispatch, which answers from ChainState.
 * Subscriptions are kept by session id; the subscribe and unsubscribe requests create them, and
 * they are erased when the session closes. A virtual listener registered in the constructor calls
 * notify after each change of the virtual, and notify sends every subscribed session its share of
 * the UTXO changes and the new DAA score.
 */
#include "devnet/rpc_service.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "sdk/address.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "tavro/build_settings.h"

namespace tavro::devnet {
namespace asio = boost::asio;
using sdk::rpc::RpcRequest;
using sdk::rpc::RpcSession;

namespace {

// Wraps a value that is already computed into an awaitable, so the synchronous handlers in
// dispatch can return what rpc::answer awaits.
template <class T>
asio::awaitable<T> ready(T value) {
  co_return value;
}

// A frame that no client can decode: an unknown frame kind.
sdk::Bytes malformedFrame(uint64_t id) {
  // The first byte is the kind, followed by the request id in eight bytes, lowest byte first, and
  // then four fixed trailing bytes.
  sdk::Bytes frame{0x7f};
  for (int shift = 0; shift < 64; shift += 8) frame.push_back(static_cast<uint8_t>(id >> shift));
  frame.insert(frame.end(), {0xde, 0xad, 0xbe, 0xef});
  return frame;
}

sdk::rpc::RpcServerOptions serverOptions(uint16_t port) {
  sdk::rpc::RpcServerOptions options;
  // Bound to the loopback address only, so the RPC is reachable from this host alone.
  options.endpoint = {asio::ip::address_v4::loopback(), port};
  return options;
}

}  // namespace

sdk::RpcBlock toRpcBlock(const Block& block, bool includeTransactions) {
  sdk::RpcBlock out;
  out.header.hash = block.hash;
  out.header.daaScore = block.daaScore;
  out.header.timestamp = block.timestampMs;
  out.header.blueScore = block.blueScore;
  out.verboseData.hash = block.hash;
  // Genesis has no parents, so its header keeps an empty parentsByLevel and no selected parent
  // hash; every other block gets one level that lists the selected parent before the merged ones.
  if (!block.isGenesis()) {
    std::vector<sdk::Hash32> parents{block.selectedParent};
    parents.insert(parents.end(), block.mergedParents.begin(), block.mergedParents.end());
    out.header.parentsByLevel.push_back(std::move(parents));
    out.verboseData.selectedParentHash = block.selectedParent;
  }
  if (includeTransactions) out.transactions = block.transactions;
  return out;
}

RpcService::RpcService(asio::any_io_executor executor, uint16_t port, ChainState& chain,
                       FaultState& faults, uint32_t blockMs)
    : chain_(chain),
      faults_(faults),
      blockMs_(blockMs),
      server_(executor,
              serverOptions(port),
              [this](std::shared_ptr<RpcSession> session, RpcRequest request) {
                return handle(std::move(session), std::move(request));
              }) {
  // Erasing on close keeps notify from holding entries for sessions that are gone; the listener
  // calls notify after each change of the virtual.
  server_.onSessionClosed([this](RpcSession& session) { subscriptions_.erase(session.id()); });
  chain_.addVirtualListener(
      [this](const UtxoChanges& changes, uint64_t virtualDaaScore) { notify(changes, virtualDaaScore); });
}

void RpcService::start() { server_.start(); }

const std::string& RpcService::announcedNetwork() const {
  // An empty override means the chain's own id, so announceNetwork with an empty text goes back to
  // that id.
  return announcedNetwork_.empty() ? chain_.params().networkId : announcedNetwork_;
}

void RpcService::dropConnections() {
  for (const auto& session : server_.sessions()) session->close();
}

asio::awaitable<std::optional<sdk::Bytes>> RpcService::handle(std::shared_ptr<RpcSession> session,
                                                              RpcRequest request) {
  auto now = Clock::now();
  // Faults are checked in a fixed order: Drop closes the connection without an answer, Stall keeps
  // the connection open and never answers, and a delay waits before going on.
  if (faults_.isActive(FaultMode::Drop, now)) {
    session->close();
    co_return std::nullopt;
  }
  if (faults_.isActive(FaultMode::Stall, now)) co_return std::nullopt;
  if (auto delay = faults_.rpcDelay(now); delay.count() > 0) {
    asio::steady_timer timer(co_await asio::this_coro::executor, delay);
    co_await timer.async_wait(asio::use_awaitable);
  }
  // Checked with a fresh time, since the delay may have moved into or out of the time the fault is
  // active.
  if (faults_.isActive(FaultMode::Malformed, Clock::now())) co_return malformedFrame(request.id);
  // Because of the short circuit, takeOne is called only for submissions, so other requests never
  // use up a held slot; when takeOne yields nothing, the request is answered at once.
  if (request.method != sdk::RpcMethod::SubmitTransaction || !heldAnswers_.takeOne()) {
    co_return co_await dispatch(*session, request);
  }
  // Carried out now, answered when released.
  std::optional<sdk::Bytes> answer;
  // The submission is carried out now; a refusal thrown as Error becomes an error frame, so the
  // held answer still reports it when released.
  try {
    answer = co_await dispatch(*session, request);
  } catch (const Error& refused) {
    answer = sdk::encodeErrorFrame(request.id, refused.what());
  }
  // hold yields nothing when the answers are released without sending, and the connection is then
  // closed so that the client sees the answer lost; a dispatch that answered nothing is held as an
  // empty frame.
  std::optional<sdk::Bytes> released = co_await heldAnswers_.hold(std::move(answer).value_or(sdk::Bytes{}));
  if (!released) session->close();
  co_return released;
}

std::vector<std::string> RpcService::canonicalAddresses(const std::vector<std::string>& addresses) const {
  std::vector<std::string> canonical;
  canonical.reserve(addresses.size());
  for (const auto& text : addresses) {
    // The prefix is checked against the chain's params, not against the announced network, so
    // addresses stay the chain's; the text is cut to 120 characters in the first message. The form
    // returned by toString is the one used for collect, balance and the subscription sets.
    if (!sdk::Address::validate(text)) throw Error("invalid address: " + text.substr(0, 120));
    sdk::Address address(text);
    if (address.prefix() != chain_.params().addressPrefix) {
      throw Error("address " + text + " is not an address of network " + chain_.params().networkId);
    }
    canonical.push_back(address.toString());
  }
  return canonical;
}

asio::awaitable<std::optional<sdk::Bytes>> RpcService::dispatch(RpcSession& session,
                                                                const RpcRequest& request) {
  using namespace sdk;
  switch (request.method) {
    case RpcMethod::GetServerInfo:
      co_return co_await rpc::answer<GetServerInfoRequest>(request, [&](GetServerInfoRequest) {
        return ready(GetServerInfoResponse{true, chain_.virtualDaaScore(), true,
                                           std::string(build::kVersion), announcedNetwork()});
      });
    case RpcMethod::GetUtxosByAddresses:
      co_return co_await rpc::answer<GetUtxosByAddressesRequest>(request, [&](GetUtxosByAddressesRequest r) {
        GetUtxosByAddressesResponse response;
        for (const auto& address : canonicalAddresses(r.addresses)) {
          chain_.utxos().collect(address, response.entries);
        }
        return ready(std::move(response));
      });
    case RpcMethod::GetBalancesByAddresses:
      co_return co_await rpc::answer<GetBalancesByAddressesRequest>(request, [&](GetBalancesByAddressesRequest r) {
        GetBalancesByAddressesResponse response;
        for (auto& address : canonicalAddresses(r.addresses)) {
          Tavi balance = chain_.utxos().balance(address);
          response.entries.push_back({std::move(address), balance});
        }
        return ready(std::move(response));
      });
    case RpcMethod::GetBlockDagInfo:
      co_return co_await rpc::answer<GetBlockDagInfoRequest>(request, [&](GetBlockDagInfoRequest) {
        GetBlockDagInfoResponse response;
        response.networkId = announcedNetwork();
        // Every stored block counts as both a block and a header, the tips double as virtual
        // parents, and the first stored block is given as the pruning point.
        response.blockCount = response.headerCount = chain_.blocks().size();
        response.tipHashes = response.virtualParentHashes = chain_.tipHashes();
        response.pruningPointHash = chain_.blocks().front().hash;
        response.virtualDaaScore = chain_.virtualDaaScore();
        response.sink = chain_.sink().hash;
        return ready(std::move(response));
      });
    case RpcMethod::GetBlocks:
      co_return co_await rpc::answer<GetBlocksRequest>(request, [&](GetBlocksRequest r) {
        size_t start = 0;
        if (r.lowHash) {
          // The low hash is inclusive: the page starts at that block itself.
          auto index = chain_.blockIndex(*r.lowHash);
          if (!index) throw Error("block " + toHex(*r.lowHash) + " not found");
          start = *index;
        }
        GetBlocksResponse response;
        size_t transactions = 0;
        const auto& blocks = chain_.blocks();
        for (size_t i = start; i < blocks.size() && response.blockHashes.size() < kPageBlocks; ++i) {
          // The transaction limit is checked before a block is added and only once the page has
          // one block, so the first block always goes in and a page can pass 2000. With 1500
          // transactions per block, the second block is added at 1500 and the third is refused at
          // 3000.
          if (!response.blockHashes.empty() && transactions >= kPageTransactions) break;
          response.blockHashes.push_back(blocks[i].hash);
          transactions += blocks[i].transactions.size();
          if (r.includeBlocks) response.blocks.push_back(toRpcBlock(blocks[i], r.includeTransactions));
        }
        return ready(std::move(response));
      });
    case RpcMethod::GetBlock:
      co_return co_await rpc::answer<GetBlockRequest>(request, [&](GetBlockRequest r) {
        const Block* block = chain_.findBlock(r.hash);
        if (!block) throw Error("block " + toHex(r.hash) + " not found");
        return ready(GetBlockResponse{toRpcBlock(*block, r.includeTransactions)});
      });
    case RpcMethod::SubmitTransaction:
      co_return co_await rpc::answer<SubmitTransactionRequest>(request, [&](SubmitTransactionRequest r) {
        // A reject fault throws before submit, so the refused transaction never reaches the chain.
        if (auto text = faults_.rejectText(Clock::now())) throw Error(*text);
        return ready(SubmitTransactionResponse{chain_.submit(std::move(r.transaction))});
      });
    case RpcMethod::GetFeeEstimate:
      co_return co_await rpc::answer<GetFeeEstimateRequest>(request, [&](GetFeeEstimateRequest) {
        // Every bucket quotes a fee rate of 1.0 and one block interval as its time; with
        // --block-ms 0 that time is 0 seconds.
        double seconds = blockMs_ / 1000.0;
        GetFeeEstimateResponse response{{1.0, seconds}, {{1.0, seconds}}, {{1.0, seconds}}};
        return ready(std::move(response));
      });
    case RpcMethod::SubscribeUtxosChanged:
      co_return co_await rpc::answer<SubscribeUtxosChangedRequest>(request, [&](SubscribeUtxosChangedRequest r) {
        // operator[] creates the session's entry on first use.
        auto& subscription = subscriptions_[session.id()];
        for (auto& address : canonicalAddresses(r.addresses)) subscription.addresses.insert(std::move(address));
        return ready(SubscriptionResponse{});
      });
    case RpcMethod::UnsubscribeUtxosChanged:
      co_return co_await rpc::answer<UnsubscribeUtxosChangedRequest>(request, [&](UnsubscribeUtxosChangedRequest r) {
        auto& subscription = subscriptions_[session.id()];
        // An empty address list clears every address of this session; the DAA flag is left as it
        // is.
        if (r.addresses.empty()) subscription.addresses.clear();
        for (const auto& address : canonicalAddresses(r.addresses)) subscription.addresses.erase(address);
        return ready(SubscriptionResponse{});
      });
    case RpcMethod::SubscribeVirtualDaaScoreChanged:
      co_return co_await rpc::answer<SubscribeVirtualDaaScoreChangedRequest>(
          request, [&](SubscribeVirtualDaaScoreChangedRequest) {
            subscriptions_[session.id()].daaScore = true;
            return ready(SubscriptionResponse{});
          });
    case RpcMethod::UnsubscribeVirtualDaaScoreChanged:
      co_return co_await rpc::answer<UnsubscribeVirtualDaaScoreChangedRequest>(
          request, [&](UnsubscribeVirtualDaaScoreChangedRequest) {
            subscriptions_[session.id()].daaScore = false;
            return ready(SubscriptionResponse{});
          });
  }
  // Reached only when the method matches no case above.
  throw Error("unknown method " + rpcMethodName(static_cast<uint8_t>(request.method)));
}

void RpcService::notify(const UtxoChanges& changes, uint64_t virtualDaaScore) {
  // Changes are grouped by address once, and then each session picks the groups of the addresses
  // it follows; the string_view keys point into `changes` and live only for this call.
  if (subscriptions_.empty()) return;
  struct AddressChanges {
    std::vector<const sdk::UtxoEntry*> added;
    std::vector<sdk::Outpoint> removed;
  };
  std::unordered_map<std::string_view, AddressChanges> byAddress;
  for (const auto& entry : changes.added) byAddress[entry.address].added.push_back(&entry);
  for (const auto& entry : changes.removed) byAddress[entry.address].removed.push_back(entry.outpoint);

  // Encoded once and sent as the same bytes to every session that asked for DAA scores.
  sdk::Bytes daaFrame = sdk::encodeNotificationFrame(sdk::VirtualDaaScoreChangedNotification{virtualDaaScore});
  for (const auto& session : server_.sessions()) {
    auto it = subscriptions_.find(session->id());
    // Sessions that never subscribed have no entry and get nothing.
    if (it == subscriptions_.end()) continue;
    const Subscription& subscription = it->second;
    sdk::UtxosChangedNotification notification;
    for (const auto& [address, change] : byAddress) {
      if (!subscription.addresses.contains(std::string(address))) continue;
      for (const auto* entry : change.added) notification.added.push_back(*entry);
      notification.removed.insert(notification.removed.end(), change.removed.begin(), change.removed.end());
    }
    // A UTXO frame goes out only when some followed address changed, and it goes before the DAA
    // frame; a subscribed session gets the DAA frame on every call, even when no UTXO changed.
    if (!notification.added.empty() || !notification.removed.empty()) {
      session->send(sdk::encodeNotificationFrame(notification));
    }
    if (subscription.daaScore) session->send(daaFrame);
  }
}

}  // namespace tavro::devnet
