// Hostile node RPC frames: the first byte picks the body type to read after
// the frame header. Decoding must never crash or over-allocate, and whatever
// decodes must encode back to exactly the same bytes (the encoding is
// canonical), or the client and a node could disagree about a message.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sdk/error.h"
#include "sdk/rpc/messages.h"

namespace {

using namespace tavro::sdk;

template <class T>
void checkBody(std::span<const uint8_t> body) {
  T message;
  try {
    message = decodeBody<T>(body);
  } catch (const tavro::Error&) {
    return;
  }
  Bytes again = encodeBody(message);
  if (again.size() != body.size() || !std::equal(again.begin(), again.end(), body.begin())) std::abort();
}

using Checker = void (*)(std::span<const uint8_t>);
constexpr Checker kCheckers[] = {
    checkBody<GetServerInfoResponse>,
    checkBody<GetUtxosByAddressesRequest>,
    checkBody<GetUtxosByAddressesResponse>,
    checkBody<GetBalancesByAddressesResponse>,
    checkBody<GetBlockDagInfoResponse>,
    checkBody<GetBlocksRequest>,
    checkBody<GetBlocksResponse>,
    checkBody<GetBlockRequest>,
    checkBody<GetBlockResponse>,
    checkBody<SubmitTransactionRequest>,
    checkBody<SubmitTransactionResponse>,
    checkBody<GetFeeEstimateResponse>,
    checkBody<SubscribeUtxosChangedRequest>,
    checkBody<UtxosChangedNotification>,
    checkBody<VirtualDaaScoreChangedNotification>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Checker check = kCheckers[data[0] % std::size(kCheckers)];
  std::span<const uint8_t> frame(data + 1, size - 1);
  try {
    RpcFrame header = decodeFrameHeader(frame);
    if (header.kind == RpcFrameKind::Response && header.code == 1) {
      decodeErrorText(header.body);
      return 0;
    }
    check(header.body);
  } catch (const tavro::Error&) {
  }
  return 0;
}
