// The faucet page on the devnet's web origin: a person pastes a devnet
// address and receives coins to try a wallet with. Plain HTML and a form, no
// script, under a strict content security policy.
//
//   GET  /             the page
//   GET  /faucet.css   its style sheet
//   POST /faucet       token=…&address=…&grant=coins|mining (a form body):
//                      pays, then answers the page with the outcome (400 for a
//                      bad address, 403 without the page's token)
//
// The page and its form answer local requests only (see control_guard.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devnet/http_server.h"
#include "sdk/types.h"

namespace tavro::devnet {

class Node;

struct FaucetGrant {
  std::string_view id;      // the form's `grant` value
  std::string_view button;  // its label
  sdk::Tavi amountTavi;     // per coin
  uint32_t count;
  bool coinbase;            // mining rewards, matured by the faucet at once
};

// 1,000 TVO in ten ordinary coins, spendable at once; 500 mining rewards of
// 0.1 TVO, many small coins for trying consolidation.
inline constexpr FaucetGrant kFaucetGrants[] = {
    {"coins", "Send 1,000 TVO", 100 * 100'000'000ull, 10, false},
    {"mining", "Send 500 small mining coins", 10'000'000ull, 500, true},
};

// Why `text` (surrounding white space ignored) is not an address of the
// network with `prefix`, or nothing when it is one.
std::optional<std::string> faucetAddressProblem(std::string_view text, const std::string& prefix);

// True for the faucet's paths (decoded segments; "/" is none).
bool isFaucetPath(const std::vector<std::string>& segments);

HttpResponse faucetRoute(Node& node, const HttpRequest& request, const std::vector<std::string>& segments);

}  // namespace tavro::devnet
