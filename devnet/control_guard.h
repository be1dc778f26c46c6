// Who may use the devnet's controls (/devnet/...) and its faucet form: only
// this machine's own tools and pages, never a web page the developer happens
// to visit. A request must name a loopback host (so a rebound DNS name cannot
// reach the devnet), come from no page or a loopback page, and carry the
// token printed when the devnet started. A control that changes something
// must also be JSON, which a cross-site form cannot send without asking.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "devnet/http_server.h"

namespace tavro::devnet {

// The request header that carries the token.
inline constexpr char kControlTokenHeader[] = "x-devnet-token";

// True for "127.0.0.1", "localhost" and "[::1]", with or without a port.
bool isLoopbackHost(std::string_view host);

// True for an http origin on a loopback host (any port).
bool isLoopbackOrigin(std::string_view origin);

// Compares in time independent of where the texts differ.
bool tokenMatches(std::string_view given, std::string_view token);

// The refusal for a request that does not come from this machine's own
// tools or pages (Host and Origin), or nothing.
std::optional<HttpResponse> refuseForeignRequest(const HttpRequest& request);

// The refusal for a request to a control path, or nothing when it may run:
// a local request; for any method but GET, the token in its header and a
// JSON body.
std::optional<HttpResponse> refuseControlRequest(const HttpRequest& request, std::string_view token);

// A fresh random token (hexadecimal), or `fromEnvironment` when it is one a
// person may choose: 16 to 256 letters, digits, '-' or '_'. Throws
// tavro::Error for any other given text.
std::string controlToken(const char* fromEnvironment);

}  // namespace tavro::devnet
