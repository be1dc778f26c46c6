// The node RPC's messages: requests, responses and notifications shared by
// the wallet's client and any node that serves them, with their binary form
// (sdk/rpc/codec.h) and the frames that carry them over a WebSocket.
//
// Frames (one per binary WebSocket message; a leading kind byte tells them apart):
//   request      = 0x00 · id u64 · method u8 · request body
//   response     = 0x01 · id u64 · status u8 · (status 0: response body |
//                                                status 1: error text string)
//   notification = 0x02 · notification kind u8 · notification body
// A response carries the id of the request it answers; requests may be
// answered in any order. docs/protocol.md describes every body byte by byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sdk/rpc/codec.h"
#include "sdk/transaction.h"
#include "sdk/types.h"

namespace tavro::sdk {

enum class RpcMethod : uint8_t {
  GetServerInfo = 1,
  GetUtxosByAddresses = 2,
  GetBalancesByAddresses = 3,
  GetBlockDagInfo = 4,
  GetBlocks = 5,
  GetBlock = 6,
  SubmitTransaction = 7,
  GetFeeEstimate = 8,
  SubscribeUtxosChanged = 9,
  UnsubscribeUtxosChanged = 10,
  SubscribeVirtualDaaScoreChanged = 11,
  UnsubscribeVirtualDaaScoreChanged = 12,
};

enum class RpcNotificationKind : uint8_t {
  UtxosChanged = 1,
  VirtualDaaScoreChanged = 2,
};

enum class RpcFrameKind : uint8_t { Request = 0, Response = 1, Notification = 2 };

// True for the method numbers above.
bool isKnownRpcMethod(uint8_t method);
// "getServerInfo", ...; "method {n}" for an unknown number.
std::string rpcMethodName(uint8_t method);

// ---- Requests and responses ----------------------------------------------

struct GetServerInfoRequest {
  bool operator==(const GetServerInfoRequest&) const = default;
};
struct GetServerInfoResponse {
  bool isSynced = false;
  DaaScore virtualDaaScore = 0;
  bool hasUtxoIndex = false;
  std::string serverVersion;
  std::string networkId;
  bool operator==(const GetServerInfoResponse&) const = default;
};

struct GetUtxosByAddressesRequest {
  std::vector<std::string> addresses;
  bool operator==(const GetUtxosByAddressesRequest&) const = default;
};
struct GetUtxosByAddressesResponse {
  std::vector<UtxoEntry> entries;
  bool operator==(const GetUtxosByAddressesResponse&) const = default;
};

struct GetBalancesByAddressesRequest {
  std::vector<std::string> addresses;
  bool operator==(const GetBalancesByAddressesRequest&) const = default;
};
struct BalanceEntry {
  std::string address;
  Tavi balance = 0;
  bool operator==(const BalanceEntry&) const = default;
};
struct GetBalancesByAddressesResponse {
  std::vector<BalanceEntry> entries;
  bool operator==(const GetBalancesByAddressesResponse&) const = default;
};

struct GetBlockDagInfoRequest {
  bool operator==(const GetBlockDagInfoRequest&) const = default;
};
struct GetBlockDagInfoResponse {
  std::string networkId;
  uint64_t blockCount = 0;
  uint64_t headerCount = 0;
  std::vector<Hash32> tipHashes;
  std::vector<Hash32> virtualParentHashes;
  Hash32 pruningPointHash{};
  DaaScore virtualDaaScore = 0;
  std::optional<Hash32> sink;  // absent before the first block
  bool operator==(const GetBlockDagInfoResponse&) const = default;
};

struct RpcBlockHeader {
  Hash32 hash{};
  uint16_t version = 0;
  // Level 0 first; each level lists that level's parent hashes.
  std::vector<std::vector<Hash32>> parentsByLevel;
  DaaScore daaScore = 0;
  uint64_t timestamp = 0;  // milliseconds since the Unix epoch
  uint64_t blueScore = 0;
  bool operator==(const RpcBlockHeader&) const = default;
};
struct RpcBlockVerboseData {
  Hash32 hash{};
  std::optional<Hash32> selectedParentHash;  // absent for the genesis block
  bool operator==(const RpcBlockVerboseData&) const = default;
};
struct RpcBlock {
  RpcBlockHeader header;
  // The coinbase first; empty when the request left transactions out. Each
  // transaction's id is transactionId(tx).
  std::vector<Transaction> transactions;
  RpcBlockVerboseData verboseData;
  bool operator==(const RpcBlock&) const = default;
};

struct GetBlocksRequest {
  std::optional<Hash32> lowHash;  // absent: the node picks the start
  bool includeBlocks = true;
  bool includeTransactions = true;
  bool operator==(const GetBlocksRequest&) const = default;
};
struct GetBlocksResponse {
  // The page's hashes in order; the last is where the next page continues.
  std::vector<Hash32> blockHashes;
  std::vector<RpcBlock> blocks;  // empty unless includeBlocks
  bool operator==(const GetBlocksResponse&) const = default;
};

struct GetBlockRequest {
  Hash32 hash{};
  bool includeTransactions = true;
  bool operator==(const GetBlockRequest&) const = default;
};
struct GetBlockResponse {
  RpcBlock block;
  bool operator==(const GetBlockResponse&) const = default;
};

struct SubmitTransactionRequest {
  Transaction transaction;  // signed
  bool allowOrphan = false;
  bool operator==(const SubmitTransactionRequest&) const = default;
};
struct SubmitTransactionResponse {
  Hash32 transactionId{};
  bool operator==(const SubmitTransactionResponse&) const = default;
};

struct GetFeeEstimateRequest {
  bool operator==(const GetFeeEstimateRequest&) const = default;
};
struct FeeRateBucket {
  double feerate = 0;           // tavi per gram of mass
  double estimatedSeconds = 0;  // expected wait for inclusion at that rate
  bool operator==(const FeeRateBucket&) const = default;
};
struct GetFeeEstimateResponse {
  FeeRateBucket priorityBucket;
  std::vector<FeeRateBucket> normalBuckets;
  std::vector<FeeRateBucket> lowBuckets;
  bool operator==(const GetFeeEstimateResponse&) const = default;
};
// {"priorityBucket": {"feerate", "estimatedSeconds"}, "normalBuckets": [...],
//  "lowBuckets": [...]}: the form the SDK wallet passes on as its estimate.
nlohmann::json toJson(const GetFeeEstimateResponse& estimate);

struct SubscribeUtxosChangedRequest {
  std::vector<std::string> addresses;
  bool operator==(const SubscribeUtxosChangedRequest&) const = default;
};
struct UnsubscribeUtxosChangedRequest {
  std::vector<std::string> addresses;
  bool operator==(const UnsubscribeUtxosChangedRequest&) const = default;
};
struct SubscribeVirtualDaaScoreChangedRequest {
  bool operator==(const SubscribeVirtualDaaScoreChangedRequest&) const = default;
};
struct UnsubscribeVirtualDaaScoreChangedRequest {
  bool operator==(const UnsubscribeVirtualDaaScoreChangedRequest&) const = default;
};
// The answer to every subscription request: an empty body.
struct SubscriptionResponse {
  bool operator==(const SubscriptionResponse&) const = default;
};

// ---- Notifications ----------------------------------------------------------

struct UtxosChangedNotification {
  std::vector<UtxoEntry> added;
  std::vector<Outpoint> removed;
  bool operator==(const UtxosChangedNotification&) const = default;
};
struct VirtualDaaScoreChangedNotification {
  DaaScore virtualDaaScore = 0;
  bool operator==(const VirtualDaaScoreChangedNotification&) const = default;
};

// ---- Body encoding ------------------------------------------------------------
// encode(writer, message) appends a body; decode(reader, message) reads one.
// Decoding throws tavro::Error on malformed data.

#define TAVRO_RPC_BODY(Type)            \
  void encode(rpc::Writer& w, const Type& m); \
  void decode(rpc::Reader& r, Type& m);
TAVRO_RPC_BODY(GetServerInfoRequest)
TAVRO_RPC_BODY(GetServerInfoResponse)
TAVRO_RPC_BODY(GetUtxosByAddressesRequest)
TAVRO_RPC_BODY(GetUtxosByAddressesResponse)
TAVRO_RPC_BODY(GetBalancesByAddressesRequest)
TAVRO_RPC_BODY(GetBalancesByAddressesResponse)
TAVRO_RPC_BODY(GetBlockDagInfoRequest)
TAVRO_RPC_BODY(GetBlockDagInfoResponse)
TAVRO_RPC_BODY(GetBlocksRequest)
TAVRO_RPC_BODY(GetBlocksResponse)
TAVRO_RPC_BODY(GetBlockRequest)
TAVRO_RPC_BODY(GetBlockResponse)
TAVRO_RPC_BODY(SubmitTransactionRequest)
TAVRO_RPC_BODY(SubmitTransactionResponse)
TAVRO_RPC_BODY(GetFeeEstimateRequest)
TAVRO_RPC_BODY(GetFeeEstimateResponse)
TAVRO_RPC_BODY(SubscribeUtxosChangedRequest)
TAVRO_RPC_BODY(UnsubscribeUtxosChangedRequest)
TAVRO_RPC_BODY(SubscribeVirtualDaaScoreChangedRequest)
TAVRO_RPC_BODY(UnsubscribeVirtualDaaScoreChangedRequest)
TAVRO_RPC_BODY(SubscriptionResponse)
TAVRO_RPC_BODY(UtxosChangedNotification)
TAVRO_RPC_BODY(VirtualDaaScoreChangedNotification)
TAVRO_RPC_BODY(UtxoEntry)
TAVRO_RPC_BODY(Outpoint)
TAVRO_RPC_BODY(RpcBlock)
#undef TAVRO_RPC_BODY

// A whole body: decodes `T` from exactly `body` (trailing bytes are an error).
template <class T>
T decodeBody(std::span<const uint8_t> body) {
  rpc::Reader reader(body);
  T message;
  decode(reader, message);
  reader.expectEnd();
  return message;
}

template <class T>
Bytes encodeBody(const T& message) {
  rpc::Writer writer;
  encode(writer, message);
  return writer.take();
}

// ---- Frames -------------------------------------------------------------------

// A decoded frame header; `body` points into the frame it was read from.
struct RpcFrame {
  RpcFrameKind kind = RpcFrameKind::Request;
  uint64_t id = 0;    // requests and responses
  uint8_t code = 0;   // request: method; response: status (0 ok, 1 error);
                      // notification: notification kind
  std::span<const uint8_t> body;
};

// Reads the header of a frame. Throws tavro::Error on an unknown kind, a
// response status other than 0/1, or a frame too short for its header. The
// method and notification numbers are not checked here.
RpcFrame decodeFrameHeader(std::span<const uint8_t> frame);

// The error text of a status-1 response body (a string, nothing after it).
std::string decodeErrorText(std::span<const uint8_t> body);

// An error answer carrying `message` as its text.
Bytes encodeErrorFrame(uint64_t id, std::string_view message);

// Frames around a message, encoded in place (no copy of large bodies).
template <class T>
Bytes encodeRequestFrame(uint64_t id, RpcMethod method, const T& request) {
  rpc::Writer w;
  w.u8(static_cast<uint8_t>(RpcFrameKind::Request));
  w.u64(id);
  w.u8(static_cast<uint8_t>(method));
  encode(w, request);
  return w.take();
}
template <class T>
Bytes encodeResponseFrame(uint64_t id, const T& response) {
  rpc::Writer w;
  w.u8(static_cast<uint8_t>(RpcFrameKind::Response));
  w.u64(id);
  w.u8(0);
  encode(w, response);
  return w.take();
}
Bytes encodeNotificationFrame(const UtxosChangedNotification& notification);
Bytes encodeNotificationFrame(const VirtualDaaScoreChangedNotification& notification);

}  // namespace tavro::sdk
