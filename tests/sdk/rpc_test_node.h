// A small in-process node for the RPC tests: an RpcServer on a free loopback
// port answering every method from canned data, with switches for the
// misbehaviours the client must survive. Also the loop helpers the tests use.
#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/error.h"
#include "sdk/rpc/rpc_server.h"

namespace tavro::sdk::testing {

namespace asio = boost::asio;

// Runs `work` on `io` until it finishes (or `limit` passes: a hang fails the
// test instead of blocking the suite) and returns its result.
template <class T>
T runOn(asio::io_context& io, asio::awaitable<T> work, std::chrono::seconds limit = std::chrono::seconds(20)) {
  // Set by the completion handler only when the coroutine returns normally. If it throws, error
  // holds the exception instead, and done marks that either case happened.
  std::optional<T> result;
  std::exception_ptr error;
  bool done = false;
  // The handler takes (exception_ptr, T), so T can't be void; the awaitable<void> overload below
  // wraps its work for that reason.
  asio::co_spawn(io, std::move(work), [&](std::exception_ptr e, T value) {
    error = e;
    if (!e) result.emplace(std::move(value));
    done = true;
  });
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The context may have stopped after an earlier run ran out of work. Without restart,
  // run_one_for would return at once and the loop would spin until the deadline.
  io.restart();
  while (!done && std::chrono::steady_clock::now() < deadline) io.run_one_for(std::chrono::milliseconds(50));
  // The timeout is thrown as std::runtime_error, not tavro::Error, so errorOf lets it escape as a
  // test failure.
  if (!done) throw std::runtime_error("operation did not finish in time");
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

inline void runOn(asio::io_context& io, asio::awaitable<void> work,
                  std::chrono::seconds limit = std::chrono::seconds(20)) {
  // Wraps the void work in a coroutine that returns true, so it can go through the T overload. An
  // exception from w still passes through co_await and is rethrown.
  runOn(io, [](asio::awaitable<void> w) -> asio::awaitable<bool> {
    co_await std::move(w);
    co_return true;
  }(std::move(work)), limit);
}

// Runs the loop for a while so that posted work (listeners, closes) happens.
inline void settle(asio::io_context& io, std::chrono::milliseconds span = std::chrono::milliseconds(100)) {
  // Restart for the same reason as in runOn; run_for then runs every ready handler for the whole
  // span instead of stopping after one.
  io.restart();
  io.run_for(span);
}

// The message of the tavro::Error thrown by `work`, or "" when none is thrown.
template <class T>
std::string errorOf(asio::io_context& io, asio::awaitable<T> work) {
  // Only tavro::Error is caught. A timeout or any other exception escapes to the test, and a
  // normal return yields the empty string.
  try {
    runOn(io, std::move(work));
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

inline Hash32 filledHash(uint8_t byte) {
  Hash32 h;
  h.fill(byte);
  return h;
}

// Each index gives a distinct entry. For index 2: the address is "tavrodev:qz" followed by 59 'c',
// the outpoint is (hash of 0x02 bytes, 2), the amount is 300'000'000 and the DAA score is 1002.
// The letter repeats every 26 indices.
inline UtxoEntry sampleEntry(uint32_t index, bool coinbase = false) {
  UtxoEntry e;
  e.address = "tavrodev:qz" + std::string(59, 'a' + static_cast<char>(index % 26));
  e.outpoint = {filledHash(static_cast<uint8_t>(index)), index};
  e.amount = 100'000'000ull * (index + 1);
  e.scriptPublicKey = {0, Bytes(34, static_cast<uint8_t>(index))};
  // The 34 bytes start as copies of the index and are then framed with 0x20 and 0xac around 32
  // inner bytes, the same shape payToAddressScript produces in the script tests.
  e.scriptPublicKey.script.front() = 0x20;
  e.scriptPublicKey.script.back() = 0xac;
  e.blockDaaScore = 1'000 + index;
  e.isCoinbase = coinbase;
  return e;
}

// The transaction has one input spending output 7 of a hash filled with seed, and one 5'000
// output. Only a non-native subnetwork gets a payload: four bytes starting with seed.
inline Transaction sampleTransaction(uint8_t seed, SubnetworkId subnetwork = kNativeSubnetworkId) {
  Transaction tx;
  tx.version = 0;
  TransactionInput in;
  in.previousOutpoint = {filledHash(seed), 7};
  in.signatureScript = Bytes(66, seed);
  in.sequence = 1;
  in.sigOpCount = 1;
  tx.inputs.push_back(in);
  tx.outputs.push_back({5'000, {0, Bytes(34, 0x20)}});
  tx.subnetworkId = subnetwork;
  tx.payload = subnetwork == kNativeSubnetworkId ? Bytes{} : Bytes{seed, 0x12, 0x20, 0xff};
  return tx;
}

// The parent hash and selectedParentHash come from seed - 1 narrowed to uint8_t, so seed 0 gives a
// parent filled with 0xff.
inline RpcBlock sampleBlock(uint8_t seed) {
  RpcBlock b;
  b.header.hash = filledHash(seed);
  b.header.version = 1;
  b.header.parentsByLevel = {{filledHash(seed - 1), filledHash(0xee)}, {filledHash(0xdd)}};
  b.header.daaScore = 5'000 + seed;
  b.header.timestamp = 1'700'000'000'000ull + seed;
  b.header.blueScore = 4'000 + seed;
  Transaction coinbase = sampleTransaction(seed);
  // The coinbase keeps the sample output but has no inputs and its own payload. It is followed by
  // a second transaction on the AI response subnetwork.
  coinbase.inputs.clear();
  coinbase.payload = Bytes{'/', 'e', 's', 'c', 'r', 'o', 'w', ':'};
  b.transactions = {coinbase, sampleTransaction(seed, kAiResponseSubnetworkId)};
  b.verboseData.hash = b.header.hash;
  b.verboseData.selectedParentHash = filledHash(seed - 1);
  return b;
}

// Every request to the owned RpcServer goes through handle: first the per-method fault switch,
// then the canned answers. Tests read the public subscription fields and can push notification
// frames to every session.
class TestNode {
 public:
  // What the node does with the next requests of one method.
  enum class Fault {
    None,
    DropConnection,     // closes the connection instead of answering
    TruncatedAnswer,    // answers with the right id but a cut-off body
    GarbageFrame,       // sends a frame no client can attribute
    OversizedAnswer,    // answers with a body of `oversizeBytes`
    Silent,             // never answers
  };

  // With tls left null the server runs plain ws; given a context, it serves TLS with that
  // context's certificate.
  explicit TestNode(asio::io_context& io, std::shared_ptr<asio::ssl::context> tls = nullptr)
      : io_(io), server_(io.get_executor(), options(tls), [this](auto session, auto request) {
          return handle(std::move(session), std::move(request));
        }) {
    // start() runs in the body, after every member the request handler touches has been built, so
    // port() is usable as soon as the constructor returns.
    server_.start();
  }

  uint16_t port() const { return server_.port(); }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(port()); }
  rpc::RpcServer& server() { return server_; }

  // The fault applies to every later request of that method until it is set again; Fault::None
  // restores normal answers.
  void setFault(RpcMethod method, Fault fault) { faults_[method] = fault; }
  // The reason submitTransaction rejects with; empty accepts.
  void rejectSubmissionsWith(std::string reason) { rejection_ = std::move(reason); }
  // Holds getBalancesByAddresses answers until `count` requests arrived, then
  // answers them newest first.
  void answerBalancesInReverseAfter(size_t count) { reverseAfter_ = count; }
  // Length of the single address string in the OversizedAnswer body, so the frame is larger than
  // this value.
  size_t oversizeBytes = 4096;

  std::vector<std::string> subscribedAddresses;
  bool daaSubscribed = false;

  // Sends the raw frame to each session the server lists at call time, whether or not that session
  // subscribed.
  void notifyAll(const Bytes& frame) {
    for (auto& session : server_.sessions()) session->send(frame);
  }

 private:
  static rpc::RpcServerOptions options(std::shared_ptr<asio::ssl::context> tls) {
    rpc::RpcServerOptions o;
    o.tls = std::move(tls);
    return o;
  }

  asio::awaitable<std::optional<Bytes>> handle(std::shared_ptr<rpc::RpcSession> session, rpc::RpcRequest request) {
    // operator[] inserts Fault::None, the enum's zero value, for a method never configured, so
    // those methods fall through to the normal answers.
    switch (faults_[request.method]) {
      case Fault::None:
        break;
      case Fault::DropConnection:
        session->close();
        co_return std::nullopt;
      case Fault::TruncatedAnswer: {
        // Whatever the method, this is a GetServerInfo response for this request's id with its
        // last 3 bytes cut off.
        Bytes frame = encodeResponseFrame(request.id, GetServerInfoResponse{true, 9, true, "v", "devnet"});
        frame.resize(frame.size() - 3);
        co_return frame;
      }
      case Fault::GarbageFrame:
        co_return Bytes{0x09, 0x01, 0x02};
      case Fault::OversizedAnswer: {
        // A single balance entry under this request's id, whose address is oversizeBytes 'x'
        // characters long.
        GetBalancesByAddressesResponse big;
        big.entries.push_back({std::string(oversizeBytes, 'x'), 1});
        co_return encodeResponseFrame(request.id, big);
      }
      case Fault::Silent:
        // Unlike DropConnection, the session stays open, so the client sees neither an answer nor
        // a close.
        co_return std::nullopt;
    }
    using namespace rpc;
    // Each case decodes the request as its method's type and hands it to answer, together with a
    // coroutine that builds the typed response.
    switch (request.method) {
      case RpcMethod::GetServerInfo:
        co_return co_await answer<GetServerInfoRequest>(request, [](GetServerInfoRequest) -> asio::awaitable<GetServerInfoResponse> {
          co_return GetServerInfoResponse{true, 123'456, true, "0.9.1", "devnet"};
        });
      case RpcMethod::GetUtxosByAddresses:
        co_return co_await answer<GetUtxosByAddressesRequest>(request, [](GetUtxosByAddressesRequest r) -> asio::awaitable<GetUtxosByAddressesResponse> {
          GetUtxosByAddressesResponse out;
          // One entry per address, in request order. For three addresses the amounts are 1, 2 and
          // 3 times 100'000'000, and only the second is marked coinbase.
          for (uint32_t i = 0; i < r.addresses.size(); ++i) {
            out.entries.push_back(sampleEntry(i, i % 2 == 1));
            out.entries.back().address = r.addresses[i];
          }
          co_return out;
        });
      case RpcMethod::GetBalancesByAddresses:
        co_return co_await answer<GetBalancesByAddressesRequest>(request, [this](GetBalancesByAddressesRequest r) -> asio::awaitable<GetBalancesByAddressesResponse> {
          co_await holdForReverse();
          GetBalancesByAddressesResponse out;
          // The balance is the address length times 1'000, so "tavrodev:a" (ten characters)
          // reports 10'000.
          for (auto& a : r.addresses) out.entries.push_back({a, a.size() * 1'000ull});
          co_return out;
        });
      case RpcMethod::GetBlockDagInfo:
        co_return co_await answer<GetBlockDagInfoRequest>(request, [](GetBlockDagInfoRequest) -> asio::awaitable<GetBlockDagInfoResponse> {
          GetBlockDagInfoResponse out;
          out.networkId = "devnet";
          out.blockCount = 10;
          out.headerCount = 10;
          out.tipHashes = {filledHash(0x10)};
          out.virtualParentHashes = {filledHash(0x10)};
          out.pruningPointHash = filledHash(0x01);
          out.virtualDaaScore = 77;
          out.sink = filledHash(0x10);
          co_return out;
        });
      case RpcMethod::GetBlocks:
        co_return co_await answer<GetBlocksRequest>(request, [](GetBlocksRequest r) -> asio::awaitable<GetBlocksResponse> {
          // Hashes continue after the first byte of lowHash, or after 0x20 when there is none;
          // with no lowHash they are filled with 0x21 and 0x22.
          uint8_t start = r.lowHash ? (*r.lowHash)[0] : 0x20;
          GetBlocksResponse out;
          for (uint8_t s = start + 1; s <= start + 2; ++s) {
            out.blockHashes.push_back(filledHash(s));
            if (r.includeBlocks) {
              out.blocks.push_back(sampleBlock(s));
              // includeTransactions matters only when blocks are included. Without it, each block
              // keeps its header but drops both transactions.
              if (!r.includeTransactions) out.blocks.back().transactions.clear();
            }
          }
          co_return out;
        });
      case RpcMethod::GetBlock:
        co_return co_await answer<GetBlockRequest>(request, [](GetBlockRequest r) -> asio::awaitable<GetBlockResponse> {
          // A value-initialised hash throws. Any other hash gets sampleBlock seeded with its first
          // byte, so the answer's hash equals the request's only when every byte matches that
          // first one.
          if (r.hash == Hash32{}) throw Error("block not found");
          co_return GetBlockResponse{sampleBlock(r.hash[0])};
        });
      case RpcMethod::SubmitTransaction:
        co_return co_await answer<SubmitTransactionRequest>(request, [this](SubmitTransactionRequest r) -> asio::awaitable<SubmitTransactionResponse> {
          // A reason set through rejectSubmissionsWith is thrown as an Error with that text.
          // Otherwise the answer carries the id that transactionId computes for the submitted
          // transaction.
          if (!rejection_.empty()) throw Error(rejection_);
          co_return SubmitTransactionResponse{transactionId(r.transaction)};
        });
      case RpcMethod::GetFeeEstimate:
        co_return co_await answer<GetFeeEstimateRequest>(request, [](GetFeeEstimateRequest) -> asio::awaitable<GetFeeEstimateResponse> {
          co_return GetFeeEstimateResponse{{3.5, 1}, {{1.0, 10}, {1.0, 60}}, {{1.0, 3600}}};
        });
      case RpcMethod::SubscribeUtxosChanged:
        co_return co_await answer<SubscribeUtxosChangedRequest>(request, [this](SubscribeUtxosChangedRequest r) -> asio::awaitable<SubscriptionResponse> {
          // Addresses are appended without deduplication, so subscribing twice lists an address
          // twice.
          subscribedAddresses.insert(subscribedAddresses.end(), r.addresses.begin(), r.addresses.end());
          co_return SubscriptionResponse{};
        });
      case RpcMethod::UnsubscribeUtxosChanged:
        co_return co_await answer<UnsubscribeUtxosChangedRequest>(request, [this](UnsubscribeUtxosChangedRequest r) -> asio::awaitable<SubscriptionResponse> {
          // std::erase removes all copies, so one unsubscribe undoes repeated subscribes;
          // addresses never subscribed are ignored.
          for (auto& a : r.addresses) std::erase(subscribedAddresses, a);
          co_return SubscriptionResponse{};
        });
      case RpcMethod::SubscribeVirtualDaaScoreChanged:
        co_return co_await answer<SubscribeVirtualDaaScoreChangedRequest>(request, [this](SubscribeVirtualDaaScoreChangedRequest) -> asio::awaitable<SubscriptionResponse> {
          daaSubscribed = true;
          co_return SubscriptionResponse{};
        });
      case RpcMethod::UnsubscribeVirtualDaaScoreChanged:
        co_return co_await answer<UnsubscribeVirtualDaaScoreChangedRequest>(request, [this](UnsubscribeVirtualDaaScoreChangedRequest) -> asio::awaitable<SubscriptionResponse> {
          daaSubscribed = false;
          co_return SubscriptionResponse{};
        });
    }
    throw Error("unhandled method");
  }

  // With reverse answering on, parks each request until the last expected
  // one arrives, then wakes them newest first.
  asio::awaitable<void> holdForReverse() {
    // A count of 0, the default, turns holding off.
    if (reverseAfter_ == 0) co_return;
    // The request that brings the count to reverseAfter_ is the last one. With a count of 3, the
    // first two park (held_ grows to 1, then 2) and the third sees 2 + 1 == 3.
    if (held_.size() + 1 == reverseAfter_) {
      // The newest answers at once; the parked ones resume newest first.
      auto held = std::move(held_);
      held_.clear();
      // Cancelling completes each wait with operation_aborted. The completions queue in cancel
      // order, newest parked timer first, and that order sets the resume order.
      for (auto it = held.rbegin(); it != held.rend(); ++it) (*it)->cancel();
      co_return;
    }
    // A timer that never expires serves as the gate, and only cancel opens it. The local
    // shared_ptr in this coroutine frame keeps the timer alive after the list drops it.
    auto gate = std::make_shared<asio::steady_timer>(io_, asio::steady_timer::time_point::max());
    held_.push_back(gate);
    // as_tuple turns the aborted wait into a result instead of an exception, so the released
    // request goes on to answer normally.
    co_await gate->async_wait(asio::as_tuple(asio::use_awaitable));
  }

  asio::io_context& io_;
  rpc::RpcServer server_;
  std::map<RpcMethod, Fault> faults_;
  std::string rejection_;
  size_t reverseAfter_ = 0;
  std::vector<std::shared_ptr<asio::steady_timer>> held_;
};

}  // namespace tavro::sdk::testing
