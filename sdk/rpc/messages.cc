/*
 * Encodes and decodes the binary bodies of every RPC request, response and notification, and the
 * frame headers around them, using rpc::Writer and rpc::Reader. Each message type has an
 * encode/decode pair that writes and reads its fields in the same order; that order is the wire
 * format, so both halves must change together. Before allocating, decoding checks each count
 * against the remaining input, using a minimum byte size per item. The frame helpers put the kind,
 * id and status or method bytes in front of a body, and decodeFrameHeader splits them off again.
 */
#include "sdk/rpc/messages.h"

#include <nlohmann/json.hpp>

namespace tavro::sdk {

using rpc::Reader;
using rpc::Writer;

namespace {

// Smallest encoded size of an item, used to refuse impossible counts before
// allocating (see Reader::count).
constexpr size_t kMinString = 4;
// A hash is always exactly 32 bytes.
constexpr size_t kMinHash = 32;
// A 32-byte transaction id plus a u32 index, matching encode(Outpoint).
constexpr size_t kMinOutpoint = 32 + 4;
// Address length prefix, outpoint, u64 amount, u16 script version, u32 script length, u64
// blockDaaScore and the isCoinbase byte: 4+36+8+2+4+8+1 = 63 bytes.
constexpr size_t kMinUtxoEntry = kMinString + kMinOutpoint + 8 + 2 + 4 + 8 + 1;
// Address length prefix plus a u64 balance: 12 bytes.
constexpr size_t kMinBalanceEntry = kMinString + 8;
// Two f64 values, matching writeBucket.
constexpr size_t kMinBucket = 16;
// Length prefix, then version, input and output counts, lock time, subnetwork
// id, gas and payload length of the transaction serialisation.
constexpr size_t kMinTransaction = 4 + 2 + 8 + 8 + 8 + 20 + 8 + 8;
// The fixed header fields (hash, version, parent-level count, daaScore, timestamp, blueScore) make
// 62 bytes, the transaction count adds 4, and the verbose hash plus the option tag add 33, for 99
// bytes in all.
constexpr size_t kMinBlock = (32 + 2 + 4 + 8 + 8 + 8) + 4 + (32 + 1);
// Blocks have a parent list per level of the proof-of-work hierarchy; real
// headers carry a few dozen at most.
constexpr size_t kMaxParentLevels = 255;

// Plain function adapters, so these can be passed as item callbacks to Writer::vector and
// Reader::vector.
void writeString(Writer& w, const std::string& s) { w.string(s); }
std::string readString(Reader& r) { return r.string(); }
void writeHash(Writer& w, const Hash32& h) { w.hash(h); }
Hash32 readHash(Reader& r) { return r.hash(); }

// Each string needs at least its 4-byte length, so a count of 1000 is refused unless 4000 bytes
// remain.
std::vector<std::string> readStrings(Reader& r) { return r.vector<std::string>(kMinString, readString); }
std::vector<Hash32> readHashes(Reader& r) { return r.vector<Hash32>(kMinHash, readHash); }

// A transaction travels as a byte string holding its binary serialisation.
void writeTransaction(Writer& w, const Transaction& tx) { w.bytes(serializeTransaction(tx)); }
// The transaction is parsed straight from the view into the input, with no intermediate copy of
// its bytes.
Transaction readTransaction(Reader& r) { return deserializeTransaction(r.byteView()); }

// Two little-endian doubles, 16 bytes, in the same order readBucket reads them.
void writeBucket(Writer& w, const FeeRateBucket& b) {
  w.f64(b.feerate);
  w.f64(b.estimatedSeconds);
}
FeeRateBucket readBucket(Reader& r) {
  FeeRateBucket b;
  b.feerate = r.f64();
  b.estimatedSeconds = r.f64();
  return b;
}

nlohmann::json bucketJson(const FeeRateBucket& b) {
  return {{"feerate", b.feerate}, {"estimatedSeconds", b.estimatedSeconds}};
}

}  // namespace

// Relies on the method numbers being contiguous from GetServerInfo to
// UnsubscribeVirtualDaaScoreChanged; a method numbered past the last one needs this upper bound
// moved.
bool isKnownRpcMethod(uint8_t method) {
  return method >= static_cast<uint8_t>(RpcMethod::GetServerInfo) &&
         method <= static_cast<uint8_t>(RpcMethod::UnsubscribeVirtualDaaScoreChanged);
}

std::string rpcMethodName(uint8_t method) {
  switch (static_cast<RpcMethod>(method)) {
    case RpcMethod::GetServerInfo: return "getServerInfo";
    case RpcMethod::GetUtxosByAddresses: return "getUtxosByAddresses";
    case RpcMethod::GetBalancesByAddresses: return "getBalancesByAddresses";
    case RpcMethod::GetBlockDagInfo: return "getBlockDagInfo";
    case RpcMethod::GetBlocks: return "getBlocks";
    case RpcMethod::GetBlock: return "getBlock";
    case RpcMethod::SubmitTransaction: return "submitTransaction";
    case RpcMethod::GetFeeEstimate: return "getFeeEstimate";
    case RpcMethod::SubscribeUtxosChanged: return "subscribeUtxosChanged";
    case RpcMethod::UnsubscribeUtxosChanged: return "unsubscribeUtxosChanged";
    case RpcMethod::SubscribeVirtualDaaScoreChanged: return "subscribeVirtualDaaScoreChanged";
    case RpcMethod::UnsubscribeVirtualDaaScoreChanged: return "unsubscribeVirtualDaaScoreChanged";
  }
  // Any number not listed falls through to here, including 0 and anything above 12: 200 gives
  // "method 200".
  return "method " + std::to_string(method);
}

// ---- Shared records ------------------------------------------------------------

void encode(Writer& w, const Outpoint& m) {
  // 32-byte id then a u32 index, the 36 bytes counted in kMinOutpoint.
  w.hash(m.transactionId);
  w.u32(m.index);
}
void decode(Reader& r, Outpoint& m) {
  m.transactionId = r.hash();
  m.index = r.u32();
}

// The field order must match decode below and the kMinUtxoEntry sum; the script is written as a
// length-prefixed byte string after its u16 version.
void encode(Writer& w, const UtxoEntry& m) {
  w.string(m.address);
  encode(w, m.outpoint);
  w.u64(m.amount);
  w.u16(m.scriptPublicKey.version);
  w.bytes(m.scriptPublicKey.script);
  w.u64(m.blockDaaScore);
  w.boolean(m.isCoinbase);
}
void decode(Reader& r, UtxoEntry& m) {
  m.address = r.string();
  decode(r, m.outpoint);
  m.amount = r.u64();
  m.scriptPublicKey.version = r.u16();
  m.scriptPublicKey.script = r.bytes();
  m.blockDaaScore = r.u64();
  m.isCoinbase = r.boolean();
}

namespace {
// Adapters that let UtxoEntry and Outpoint be passed as vector item callbacks.
void writeEntry(Writer& w, const UtxoEntry& e) { encode(w, e); }
UtxoEntry readEntry(Reader& r) {
  UtxoEntry e;
  decode(r, e);
  return e;
}
void writeOutpoint(Writer& w, const Outpoint& o) { encode(w, o); }
Outpoint readOutpoint(Reader& r) {
  Outpoint o;
  decode(r, o);
  return o;
}
}  // namespace

void encode(Writer& w, const RpcBlock& m) {
  const RpcBlockHeader& h = m.header;
  w.hash(h.hash);
  w.u16(h.version);
  // Nested vectors: a u32 level count, then for each level a u32 hash count and that level's
  // hashes.
  w.vector(h.parentsByLevel, [](Writer& w, const std::vector<Hash32>& level) { w.vector(level, writeHash); });
  w.u64(h.daaScore);
  w.u64(h.timestamp);
  w.u64(h.blueScore);
  w.vector(m.transactions, writeTransaction);
  w.hash(m.verboseData.hash);
  // One tag byte, followed by the hash only when one is present.
  w.optional(m.verboseData.selectedParentHash, writeHash);
}
void decode(Reader& r, RpcBlock& m) {
  RpcBlockHeader& h = m.header;
  h.hash = r.hash();
  h.version = r.u16();
  // Each level needs at least its own 4-byte count, hence count(4).
  size_t levels = r.count(4);
  // The 4-byte minimum alone would let a 1 MiB message claim 262,144 levels, each reserved and
  // pushed as a vector; the cap bounds that before any level is read.
  if (levels > kMaxParentLevels) Reader::fail("too many parent levels");
  // clear() comes first, so decoding into a reused RpcBlock does not append to its old levels.
  h.parentsByLevel.clear();
  h.parentsByLevel.reserve(levels);
  for (size_t i = 0; i < levels; ++i) h.parentsByLevel.push_back(readHashes(r));
  h.daaScore = r.u64();
  h.timestamp = r.u64();
  h.blueScore = r.u64();
  // Each transaction needs at least kMinTransaction bytes before the count is accepted.
  m.transactions = r.vector<Transaction>(kMinTransaction, readTransaction);
  m.verboseData.hash = r.hash();
  m.verboseData.selectedParentHash = r.optional<Hash32>(readHash);
}

namespace {
void writeBlock(Writer& w, const RpcBlock& b) { encode(w, b); }
RpcBlock readBlock(Reader& r) {
  RpcBlock b;
  decode(r, b);
  return b;
}
}  // namespace

// ---- Requests and responses ------------------------------------------------------

void encode(Writer&, const GetServerInfoRequest&) {}
// Empty bodies: encode writes nothing and decode reads nothing, so decodeBody accepts only a
// zero-length body for these types.
void decode(Reader&, GetServerInfoRequest&) {}

void encode(Writer& w, const GetServerInfoResponse& m) {
  w.boolean(m.isSynced);
  w.u64(m.virtualDaaScore);
  w.boolean(m.hasUtxoIndex);
  w.string(m.serverVersion);
  w.string(m.networkId);
}
void decode(Reader& r, GetServerInfoResponse& m) {
  m.isSynced = r.boolean();
  m.virtualDaaScore = r.u64();
  m.hasUtxoIndex = r.boolean();
  m.serverVersion = r.string();
  m.networkId = r.string();
}

void encode(Writer& w, const GetUtxosByAddressesRequest& m) { w.vector(m.addresses, writeString); }
void decode(Reader& r, GetUtxosByAddressesRequest& m) { m.addresses = readStrings(r); }

// Reserves from w.size(), so bytes already written, such as a frame header, are kept in the total.
// The 170 bytes per entry is an estimate: 1000 entries reserve 170,004 more bytes, and a wrong
// guess only costs reallocation.
void encode(Writer& w, const GetUtxosByAddressesResponse& m) {
  // Typical entry: ~70-byte address, 34-byte script, fixed fields.
  w.reserve(w.size() + 4 + m.entries.size() * 170);
  w.vector(m.entries, writeEntry);
}
void decode(Reader& r, GetUtxosByAddressesResponse& m) {
  m.entries = r.vector<UtxoEntry>(kMinUtxoEntry, readEntry);
}

void encode(Writer& w, const GetBalancesByAddressesRequest& m) { w.vector(m.addresses, writeString); }
void decode(Reader& r, GetBalancesByAddressesRequest& m) { m.addresses = readStrings(r); }

void encode(Writer& w, const GetBalancesByAddressesResponse& m) {
  // Inline callbacks: an address string, then a u64 balance, the 12 bytes counted in
  // kMinBalanceEntry.
  w.vector(m.entries, [](Writer& w, const BalanceEntry& e) {
    w.string(e.address);
    w.u64(e.balance);
  });
}
void decode(Reader& r, GetBalancesByAddressesResponse& m) {
  m.entries = r.vector<BalanceEntry>(kMinBalanceEntry, [](Reader& r) {
    BalanceEntry e;
    e.address = r.string();
    e.balance = r.u64();
    return e;
  });
}

void encode(Writer&, const GetBlockDagInfoRequest&) {}
void decode(Reader&, GetBlockDagInfoRequest&) {}

void encode(Writer& w, const GetBlockDagInfoResponse& m) {
  w.string(m.networkId);
  w.u64(m.blockCount);
  w.u64(m.headerCount);
  w.vector(m.tipHashes, writeHash);
  w.vector(m.virtualParentHashes, writeHash);
  w.hash(m.pruningPointHash);
  w.u64(m.virtualDaaScore);
  // The optional sink comes last; before it, the two hash lists each carry their own u32 count.
  w.optional(m.sink, writeHash);
}
void decode(Reader& r, GetBlockDagInfoResponse& m) {
  m.networkId = r.string();
  m.blockCount = r.u64();
  m.headerCount = r.u64();
  m.tipHashes = readHashes(r);
  m.virtualParentHashes = readHashes(r);
  m.pruningPointHash = r.hash();
  m.virtualDaaScore = r.u64();
  m.sink = r.optional<Hash32>(readHash);
}

void encode(Writer& w, const GetBlocksRequest& m) {
  // The lowHash option comes first, then the two flag bytes.
  w.optional(m.lowHash, writeHash);
  w.boolean(m.includeBlocks);
  w.boolean(m.includeTransactions);
}
void decode(Reader& r, GetBlocksRequest& m) {
  m.lowHash = r.optional<Hash32>(readHash);
  m.includeBlocks = r.boolean();
  m.includeTransactions = r.boolean();
}

void encode(Writer& w, const GetBlocksResponse& m) {
  w.vector(m.blockHashes, writeHash);
  w.vector(m.blocks, writeBlock);
}
void decode(Reader& r, GetBlocksResponse& m) {
  m.blockHashes = readHashes(r);
  // Each block needs at least kMinBlock (99) bytes, so a count of 10 needs 990 remaining bytes.
  m.blocks = r.vector<RpcBlock>(kMinBlock, readBlock);
}

void encode(Writer& w, const GetBlockRequest& m) {
  w.hash(m.hash);
  w.boolean(m.includeTransactions);
}
void decode(Reader& r, GetBlockRequest& m) {
  m.hash = r.hash();
  m.includeTransactions = r.boolean();
}

// A GetBlock response body is exactly one RpcBlock, with no wrapper fields.
void encode(Writer& w, const GetBlockResponse& m) { encode(w, m.block); }
void decode(Reader& r, GetBlockResponse& m) { decode(r, m.block); }

void encode(Writer& w, const SubmitTransactionRequest& m) {
  // The transaction as a length-prefixed byte string, followed by the allowOrphan byte.
  writeTransaction(w, m.transaction);
  w.boolean(m.allowOrphan);
}
void decode(Reader& r, SubmitTransactionRequest& m) {
  m.transaction = readTransaction(r);
  m.allowOrphan = r.boolean();
}

// The body is just the 32-byte transaction id.
void encode(Writer& w, const SubmitTransactionResponse& m) { w.hash(m.transactionId); }
void decode(Reader& r, SubmitTransactionResponse& m) { m.transactionId = r.hash(); }

void encode(Writer&, const GetFeeEstimateRequest&) {}
void decode(Reader&, GetFeeEstimateRequest&) {}

// The priority bucket has no count and takes a fixed 16 bytes; the two bucket lists each carry a
// u32 count.
void encode(Writer& w, const GetFeeEstimateResponse& m) {
  writeBucket(w, m.priorityBucket);
  w.vector(m.normalBuckets, writeBucket);
  w.vector(m.lowBuckets, writeBucket);
}
void decode(Reader& r, GetFeeEstimateResponse& m) {
  m.priorityBucket = readBucket(r);
  m.normalBuckets = r.vector<FeeRateBucket>(kMinBucket, readBucket);
  m.lowBuckets = r.vector<FeeRateBucket>(kMinBucket, readBucket);
}

// The arrays start as json::array(), so an empty bucket list comes out as [] rather than null.
nlohmann::json toJson(const GetFeeEstimateResponse& estimate) {
  nlohmann::json normal = nlohmann::json::array();
  for (const auto& b : estimate.normalBuckets) normal.push_back(bucketJson(b));
  nlohmann::json low = nlohmann::json::array();
  for (const auto& b : estimate.lowBuckets) low.push_back(bucketJson(b));
  return {{"priorityBucket", bucketJson(estimate.priorityBucket)},
          {"normalBuckets", std::move(normal)},
          {"lowBuckets", std::move(low)}};
}

// Subscribe and unsubscribe requests share the address-list body; the DAA score subscriptions and
// SubscriptionResponse have empty bodies.
void encode(Writer& w, const SubscribeUtxosChangedRequest& m) { w.vector(m.addresses, writeString); }
void decode(Reader& r, SubscribeUtxosChangedRequest& m) { m.addresses = readStrings(r); }
void encode(Writer& w, const UnsubscribeUtxosChangedRequest& m) { w.vector(m.addresses, writeString); }
void decode(Reader& r, UnsubscribeUtxosChangedRequest& m) { m.addresses = readStrings(r); }
void encode(Writer&, const SubscribeVirtualDaaScoreChangedRequest&) {}
void decode(Reader&, SubscribeVirtualDaaScoreChangedRequest&) {}
void encode(Writer&, const UnsubscribeVirtualDaaScoreChangedRequest&) {}
void decode(Reader&, UnsubscribeVirtualDaaScoreChangedRequest&) {}
void encode(Writer&, const SubscriptionResponse&) {}
void decode(Reader&, SubscriptionResponse&) {}

// ---- Notifications -------------------------------------------------------------

void encode(Writer& w, const UtxosChangedNotification& m) {
  // Added entries, then removed outpoints, each list with its own count.
  w.vector(m.added, writeEntry);
  w.vector(m.removed, writeOutpoint);
}
void decode(Reader& r, UtxosChangedNotification& m) {
  m.added = r.vector<UtxoEntry>(kMinUtxoEntry, readEntry);
  m.removed = r.vector<Outpoint>(kMinOutpoint, readOutpoint);
}

void encode(Writer& w, const VirtualDaaScoreChangedNotification& m) { w.u64(m.virtualDaaScore); }
void decode(Reader& r, VirtualDaaScoreChangedNotification& m) { m.virtualDaaScore = r.u64(); }

// ---- Frames --------------------------------------------------------------------

RpcFrame decodeFrameHeader(std::span<const uint8_t> frame) {
  Reader r(frame);
  RpcFrame header;
  // Reading the kind byte of an empty frame throws "truncated".
  uint8_t kind = r.u8();
  switch (kind) {
    case static_cast<uint8_t>(RpcFrameKind::Request):
    case static_cast<uint8_t>(RpcFrameKind::Response):
      header.kind = static_cast<RpcFrameKind>(kind);
      // Requests and responses share the id-then-code layout. A response code above 1 is refused,
      // while a request's method byte is left for the caller to check.
      header.id = r.u64();
      header.code = r.u8();
      if (header.kind == RpcFrameKind::Response && header.code > 1) Reader::fail("unknown response status");
      break;
    case static_cast<uint8_t>(RpcFrameKind::Notification):
      // Notifications carry no id, so id stays 0 in the returned header.
      header.kind = RpcFrameKind::Notification;
      header.code = r.u8();
      break;
    default:
      // fail never returns, so this case needs no break.
      Reader::fail("unknown frame kind " + std::to_string(kind));
  }
  // frame.size() - remaining() is the header length: 10 bytes for a request or response, 2 for a
  // notification. body is a view into the caller's frame, so the frame must outlive it.
  header.body = frame.subspan(frame.size() - r.remaining());
  return header;
}

std::string decodeErrorText(std::span<const uint8_t> body) {
  Reader r(body);
  // expectEnd refuses any byte after the string.
  std::string text = r.string();
  r.expectEnd();
  return text;
}

// Uses the response layout with status 1 and the message as a length-prefixed string, which is the
// form decodeErrorText reads back.
Bytes encodeErrorFrame(uint64_t id, std::string_view message) {
  Writer w;
  w.u8(static_cast<uint8_t>(RpcFrameKind::Response));
  w.u64(id);
  w.u8(1);
  w.string(message);
  return w.take();
}

namespace {
// Shared by both encodeNotificationFrame overloads: kind byte 0x02, then the notification kind,
// then the body, with encode chosen by overload on T.
template <class T>
Bytes notificationFrame(RpcNotificationKind kind, const T& notification) {
  Writer w;
  w.u8(static_cast<uint8_t>(RpcFrameKind::Notification));
  w.u8(static_cast<uint8_t>(kind));
  encode(w, notification);
  return w.take();
}
}  // namespace

Bytes encodeNotificationFrame(const UtxosChangedNotification& notification) {
  return notificationFrame(RpcNotificationKind::UtxosChanged, notification);
}
Bytes encodeNotificationFrame(const VirtualDaaScoreChangedNotification& notification) {
  return notificationFrame(RpcNotificationKind::VirtualDaaScoreChanged, notification);
}

}  // namespace tavro::sdk
