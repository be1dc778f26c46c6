// The RPC encoding: exact byte layouts, round trips of every message, and
// hostile input (truncations, impossible counts, trailing bytes).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <limits>
#include <tuple>

#include "rpc_test_node.h"
#include "sdk/rpc/messages.h"

namespace tavro::sdk {
namespace {

using testing::filledHash;
using testing::sampleBlock;
using testing::sampleEntry;
using testing::sampleTransaction;

// Appends the parts in order. It builds the expected byte layouts below.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Writes the low width bytes of v, least significant first, so le(3, 4) gives {3, 0, 0, 0}. Higher
// bits are dropped.
Bytes le(uint64_t v, int width) {
  Bytes out;
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}
// A string is written as a 4-byte little-endian length followed by its raw bytes, so "v1" becomes
// {2, 0, 0, 0, 'v', '1'}.
Bytes text(std::string_view s) { return concat({le(s.size(), 4), Bytes(s.begin(), s.end())}); }

TEST(RpcCodec, LayoutsAreFixed) {
  // A change of any of these bytes breaks every node already deployed.
  GetServerInfoResponse info{true, 0x0102030405060708ull, false, "v1", "devnet"};
  // Fields go out in declaration order: a bool as one byte, a u64 as 8 little-endian bytes, and
  // each string length-prefixed.
  EXPECT_EQ(encodeBody(info),
            concat({{1}, le(0x0102030405060708ull, 8), {0}, text("v1"), text("devnet")}));

  UtxoEntry e;
  e.address = "tavrodev:q";
  e.outpoint = {filledHash(0xab), 3};
  e.amount = 500;
  e.scriptPublicKey = {0, {0x20, 0xac}};
  e.blockDaaScore = 9;
  e.isCoinbase = true;
  GetUtxosByAddressesResponse utxos{{e}};
  // An entry is: address, 32-byte hash, 4-byte index, 8-byte amount, 2-byte script version,
  // length-prefixed script, 8-byte DAA score, and a coinbase byte. The list has a 4-byte count in
  // front.
  EXPECT_EQ(encodeBody(utxos), concat({le(1, 4), text("tavrodev:q"), Bytes(32, 0xab), le(3, 4), le(500, 8),
                                       le(0, 2), le(2, 4), {0x20, 0xac}, le(9, 8), {1}}));

  GetBlocksRequest noLow{std::nullopt, true, false};
  // An absent optional hash is the single tag byte 0. A present one is tag 1 followed by its 32
  // bytes, as withLow shows.
  EXPECT_EQ(encodeBody(noLow), (Bytes{0, 1, 0}));
  GetBlocksRequest withLow{filledHash(7), true, true};
  EXPECT_EQ(encodeBody(withLow), concat({{1}, Bytes(32, 7), {1, 1}}));

  SubmitTransactionRequest submit{sampleTransaction(4), false};
  Bytes tx = serializeTransaction(submit.transaction);
  // The transaction is embedded with its own 4-byte length prefix, then the allow-orphan flag.
  EXPECT_EQ(encodeBody(submit), concat({le(tx.size(), 4), tx, {0}}));

  EXPECT_EQ(encodeRequestFrame(0x1122, RpcMethod::GetBlock, GetBlockRequest{filledHash(1), true}),
            concat({{0}, le(0x1122, 8), {6}, Bytes(32, 1), {1}}));
  EXPECT_EQ(encodeResponseFrame(5, SubmitTransactionResponse{filledHash(2)}),
            concat({{1}, le(5, 8), {0}, Bytes(32, 2)}));
  EXPECT_EQ(encodeErrorFrame(5, "no"), concat({{1}, le(5, 8), {1}, text("no")}));
  // A notification frame is kind 2, then the notification code, then the body with no id.
  EXPECT_EQ(encodeNotificationFrame(VirtualDaaScoreChangedNotification{42}), concat({{2, 2}, le(42, 8)}));
}

// Every message survives encode -> decode unchanged.
template <class T>
void expectRoundTrip(const T& message) {
  Bytes body = encodeBody(message);
  // typeid names the message type in a failure, because all messages share this one template.
  EXPECT_EQ(decodeBody<T>(body), message) << typeid(T).name();
}

TEST(RpcCodec, EveryMessageRoundTrips) {
  GetBlockDagInfoResponse dag;
  dag.networkId = "testnet-10";
  dag.blockCount = 1;
  dag.headerCount = 2;
  dag.tipHashes = {filledHash(1), filledHash(2)};
  dag.virtualParentHashes = {filledHash(3)};
  dag.pruningPointHash = filledHash(4);
  // The maximum u64 value checks that all 8 bytes survive.
  dag.virtualDaaScore = std::numeric_limits<uint64_t>::max();
  dag.sink = filledHash(5);
  GetBlockDagInfoResponse noSink = dag;
  noSink.sink.reset();
  RpcBlock genesis = sampleBlock(1);
  // Genesis-like blocks lack a selected parent and have no parent levels, so the empty optional
  // and empty list must both round-trip.
  genesis.verboseData.selectedParentHash.reset();
  genesis.header.parentsByLevel.clear();

  auto all = std::make_tuple(
      GetServerInfoRequest{}, GetServerInfoResponse{false, 1, true, "x", "mainnet"},
      GetUtxosByAddressesRequest{{"a", "", "tavro:qq"}},
      GetUtxosByAddressesResponse{{sampleEntry(0), sampleEntry(1, true)}},
      GetBalancesByAddressesRequest{{"a"}},
      GetBalancesByAddressesResponse{{{"a", 0}, {"b", std::numeric_limits<uint64_t>::max()}}},
      GetBlockDagInfoRequest{}, dag, noSink, GetBlocksRequest{filledHash(9), false, true},
      GetBlocksResponse{{filledHash(1), filledHash(2)}, {sampleBlock(1), genesis}},
      GetBlockRequest{filledHash(3), false}, GetBlockResponse{sampleBlock(8)},
      SubmitTransactionRequest{sampleTransaction(3, kAiRequestSubnetworkId), true},
      SubmitTransactionResponse{filledHash(6)}, GetFeeEstimateRequest{},
      GetFeeEstimateResponse{{2.5, 0.5}, {{1, 2}}, {}}, SubscribeUtxosChangedRequest{{"a", "b"}},
      UnsubscribeUtxosChangedRequest{{"a"}}, SubscribeVirtualDaaScoreChangedRequest{},
      UnsubscribeVirtualDaaScoreChangedRequest{}, SubscriptionResponse{},
      UtxosChangedNotification{{sampleEntry(2)}, {{filledHash(7), 1}, {filledHash(8), 0}}},
      VirtualDaaScoreChangedNotification{99});
  // The fold expression calls expectRoundTrip once for each tuple element, each with its own type.
  std::apply([](const auto&... m) { (expectRoundTrip(m), ...); }, all);
}

TEST(RpcCodec, BlockTransactionsKeepIdSubnetworkAndPayload) {
  RpcBlock block = sampleBlock(0x30);
  auto decoded = decodeBody<GetBlockResponse>(encodeBody(GetBlockResponse{block}));
  ASSERT_EQ(decoded.block.transactions.size(), 2u);
  const Transaction& response = decoded.block.transactions[1];
  EXPECT_EQ(response.subnetworkId, kAiResponseSubnetworkId);
  EXPECT_EQ(response.payload, (Bytes{0x30, 0x12, 0x20, 0xff}));
  // Recomputing the transaction id after decoding shows that every field feeding the id came
  // through unchanged.
  EXPECT_EQ(transactionId(response), transactionId(block.transactions[1]));
  EXPECT_EQ(decoded.block.header.parentsByLevel, block.header.parentsByLevel);
}

TEST(RpcCodec, RejectsHostileBodies) {
  Bytes entries = encodeBody(GetUtxosByAddressesResponse{{sampleEntry(0), sampleEntry(1)}});
  Bytes withTrailing = entries;
  withTrailing.push_back(0);
  Bytes badBool = encodeBody(GetServerInfoResponse{});
  badBool[0] = 2;
  Bytes badOption = encodeBody(GetBlocksRequest{});
  // The optional's tag byte is checked like a bool, which is why its case expects "bool".
  badOption[0] = 7;

  using Decoder = void (*)(std::span<const uint8_t>);
  // Captureless lambdas convert to the plain function pointer type, so one table can hold decoders
  // for different message types.
  Decoder utxos = [](std::span<const uint8_t> b) { decodeBody<GetUtxosByAddressesResponse>(b); };
  Decoder info = [](std::span<const uint8_t> b) { decodeBody<GetServerInfoResponse>(b); };
  Decoder blocks = [](std::span<const uint8_t> b) { decodeBody<GetBlocksRequest>(b); };
  Decoder block = [](std::span<const uint8_t> b) { decodeBody<GetBlockResponse>(b); };
  RpcBlock tooDeep = sampleBlock(1);
  // 256 parent levels is one more than the decoder accepts.
  tooDeep.header.parentsByLevel.assign(256, {});
  struct Case {
    const char* name;
    Decoder decode;
    Bytes body;
    std::string message;
  };
  std::vector<Case> cases = {
      {"count far beyond the data", utxos, concat({le(0xffffffff, 4), Bytes(10, 0)}), "count exceeds"},
      {"one item more than present", utxos, concat({le(3, 4), Bytes(entries.begin() + 4, entries.end())}),
       "truncated"},
      {"string longer than the data", utxos, concat({le(1, 4), le(1000, 4), Bytes(80, 'a')}), "truncated"},
      {"trailing byte", utxos, withTrailing, "trailing"},
      {"empty", utxos, {}, "truncated"},
      {"bool neither 0 nor 1", info, badBool, "bool"},
      {"option tag neither 0 nor 1", blocks, badOption, "bool"},
      {"more than 255 parent levels", block, encodeBody(GetBlockResponse{tooDeep}), "parent levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.decode(c.body);
      // If decoding accepts the body, the case fails.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(RpcCodec, EveryTruncationOfABlockPageFails) {
  Bytes body = encodeBody(GetBlocksResponse{{filledHash(1)}, {sampleBlock(1), sampleBlock(2)}});
  // Every prefix shorter than the full body, including the empty one, must throw rather than yield
  // a partial page.
  for (size_t cut = 0; cut < body.size(); ++cut) {
    std::span<const uint8_t> prefix(body.data(), cut);
    EXPECT_THROW(decodeBody<GetBlocksResponse>(prefix), Error) << "prefix of " << cut << " bytes";
  }
}

TEST(RpcCodec, FrameHeaders) {
  Bytes request = encodeRequestFrame(77, RpcMethod::GetBlocks, GetBlocksRequest{});
  RpcFrame r = decodeFrameHeader(request);
  EXPECT_EQ(r.kind, RpcFrameKind::Request);
  EXPECT_EQ(r.id, 77u);
  EXPECT_EQ(r.code, static_cast<uint8_t>(RpcMethod::GetBlocks));
  EXPECT_EQ(decodeBody<GetBlocksRequest>(r.body), GetBlocksRequest{});

  Bytes error = encodeErrorFrame(3, "transaction rejected: reason");
  RpcFrame err = decodeFrameHeader(error);
  EXPECT_EQ(err.kind, RpcFrameKind::Response);
  EXPECT_EQ(err.code, 1);
  EXPECT_EQ(decodeErrorText(err.body), "transaction rejected: reason");

  Bytes notification = encodeNotificationFrame(UtxosChangedNotification{});
  RpcFrame n = decodeFrameHeader(notification);
  EXPECT_EQ(n.kind, RpcFrameKind::Notification);
  EXPECT_EQ(n.code, static_cast<uint8_t>(RpcNotificationKind::UtxosChanged));

  // These inputs are: empty, kind 3, a request too short for its id, a response with status 2, and
  // a notification missing its code.
  for (const Bytes& bad : {Bytes{}, Bytes{3, 0}, Bytes{0, 1, 2}, concat({{1}, le(1, 8), {2}}), Bytes{2}}) {
    EXPECT_THROW(decodeFrameHeader(bad), Error);
  }
  EXPECT_EQ(rpcMethodName(6), "getBlock");
  EXPECT_EQ(rpcMethodName(200), "method 200");
  EXPECT_FALSE(isKnownRpcMethod(0));
  // Method codes 0 and 13 are outside the known set, so both must be reported as unknown.
  EXPECT_FALSE(isKnownRpcMethod(13));
}

TEST(RpcCodec, FeeEstimateJson) {
  auto json = toJson(GetFeeEstimateResponse{{3.5, 1}, {{1.25, 10}}, {}});
  // nlohmann::json keeps object keys sorted, and estimatedSeconds is stored as a double, which is
  // why 10 prints as 10.0.
  EXPECT_EQ(json.dump(),
            R"({"lowBuckets":[],"normalBuckets":[{"estimatedSeconds":10.0,"feerate":1.25}],)"
            R"("priorityBucket":{"estimatedSeconds":1.0,"feerate":3.5}})");
}

}  // namespace
}  // namespace tavro::sdk
