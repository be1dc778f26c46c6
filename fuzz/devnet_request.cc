// Untrusted requests to the devnet: web requests through the router (admin
// controls included) and RPC frames through the request decoders and the
// transaction acceptance rules. None may crash.
#include <boost/asio/io_context.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "devnet/chain_state.h"
#include "devnet/node.h"
#include "devnet/web_router.h"
#include "sdk/error.h"
#include "sdk/rpc/messages.h"

namespace {

tavro::devnet::Node& node() {
  static boost::asio::io_context io;
  static tavro::devnet::Node instance(io, [] {
    tavro::devnet::DevnetOptions options;
    options.blockMs = 0;
    options.miners = 2;
    options.controlToken = "fuzz-control-token";
    return options;
  }());
  return instance;
}

void rpcFrame(std::span<const uint8_t> data) {
  using namespace tavro::sdk;
  RpcFrame frame = decodeFrameHeader(data);
  if (frame.kind != RpcFrameKind::Request || !isKnownRpcMethod(frame.code)) return;
  switch (static_cast<RpcMethod>(frame.code)) {
    case RpcMethod::SubmitTransaction: {
      auto request = decodeBody<SubmitTransactionRequest>(frame.body);
      static tavro::devnet::ChainState chain{tavro::devnet::ChainParams{}};
      chain.submit(std::move(request.transaction));
      break;
    }
    case RpcMethod::GetUtxosByAddresses: decodeBody<GetUtxosByAddressesRequest>(frame.body); break;
    case RpcMethod::GetBalancesByAddresses: decodeBody<GetBalancesByAddressesRequest>(frame.body); break;
    case RpcMethod::GetBlocks: decodeBody<GetBlocksRequest>(frame.body); break;
    case RpcMethod::GetBlock: decodeBody<GetBlockRequest>(frame.body); break;
    case RpcMethod::SubscribeUtxosChanged: decodeBody<SubscribeUtxosChangedRequest>(frame.body); break;
    case RpcMethod::UnsubscribeUtxosChanged: decodeBody<UnsubscribeUtxosChangedRequest>(frame.body); break;
    default: break;
  }
}

void webRequest(std::span<const uint8_t> data) {
  // method byte, then target up to a NUL, then the body.
  static const char* kMethods[] = {"GET", "POST", "PUT"};
  std::string rest(data.begin() + 1, data.end());
  size_t nul = rest.find('\0');
  // Headers of the devnet's own tools, so the controls behind them are reached.
  tavro::devnet::HttpRequest request{kMethods[data[0] % 3], rest.substr(0, nul),
                                     nul == std::string::npos ? "" : rest.substr(nul + 1),
                                     {{"host", "127.0.0.1"},
                                      {"content-type", "application/json"},
                                      {"x-devnet-token", "fuzz-control-token"}}};
  // Mining and funding are bounded by the router, but their bounds are far
  // above what a fuzzing run can afford per input: keep their counts small.
  size_t digits = 0;
  for (char c : request.body) {
    digits = (c >= '0' && c <= '9') ? digits + 1 : 0;
    if (digits > 3 && request.target.find("devnet") != std::string::npos) return;
  }
  tavro::devnet::routeWebRequest(node(), request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::span<const uint8_t> input(data + 1, size - 1);
  try {
    if (data[0] & 1) {
      rpcFrame(input);
    } else {
      webRequest(input);
    }
  } catch (const tavro::Error&) {
  }
  return 0;
}
