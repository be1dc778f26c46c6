/*
 * Decides whether an HTTP request to the devnet's controls may run. refuseForeignRequest checks
 * the Host and Origin headers. refuseControlRequest adds the token and content-type checks for
 * every method but GET, using the same loopback helpers and the constant-time token comparison.
 * controlToken picks the token once at startup, either random or taken from the environment.
 */
#include "devnet/control_guard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/random.h"

namespace tavro::devnet {
namespace {

std::string lowerCase(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Drops leading and trailing spaces and tabs; text made only of them becomes empty.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A missing header gives an empty view, which fails every later loopback or token check.
std::string_view header(const HttpRequest& request, const std::string& name) {
  auto it = request.headers.find(name);
  return it == request.headers.end() ? std::string_view() : std::string_view(it->second);
}

// Accepts one to five ASCII digits and nothing else, so an empty port after a colon is refused.
bool isPort(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

HttpResponse refusal(unsigned status, std::string_view message) {
  return {status, "application/json", "{\"error\":\"" + std::string(message) + "\"}"};
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
  std::string name = lowerCase(host);
  size_t colon = name.rfind(':');
  // A colon counts as a port separator only when no ']' follows it: "[::1]:8080" loses ":8080",
  // while the colons inside "[::1]" are left alone.
  if (colon != std::string::npos && name.find(']', colon) == std::string::npos) {
    if (!isPort(std::string_view(name).substr(colon + 1))) return false;
    name.resize(colon);
  }
  return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

bool isLoopbackOrigin(std::string_view origin) {
  constexpr std::string_view kScheme = "http://";
  if (origin.size() <= kScheme.size() || lowerCase(origin.substr(0, kScheme.size())) != kScheme) return false;
  return isLoopbackHost(origin.substr(kScheme.size()));
}

bool tokenMatches(std::string_view given, std::string_view token) {
  // An empty token never matches, and a length mismatch returns at once; only the contents are
  // compared in constant time.
  if (token.empty() || given.size() != token.size()) return false;
  uint8_t difference = 0;
  // Every byte pair is XORed into one accumulator, so the loop runs the full length wherever the
  // first difference sits.
  for (size_t i = 0; i < token.size(); ++i) difference |= static_cast<uint8_t>(given[i] ^ token[i]);
  return difference == 0;
}

std::optional<HttpResponse> refuseForeignRequest(const HttpRequest& request) {
  if (!isLoopbackHost(header(request, "host"))) return refusal(403, "the devnet answers 127.0.0.1 and localhost only");
  auto origin = request.headers.find("origin");
  // A request without an Origin header passes, as command-line tools send none; one with an Origin
  // must name a loopback page.
  if (origin != request.headers.end() && !isLoopbackOrigin(origin->second)) {
    return refusal(403, "requests from other sites are refused");
  }
  return std::nullopt;
}

std::optional<HttpResponse> refuseControlRequest(const HttpRequest& request, std::string_view token) {
  if (auto refused = refuseForeignRequest(request)) return refused;
  // GET requests need only the Host and Origin checks, with no token or content type.
  if (request.method == "GET") return std::nullopt;
  if (!tokenMatches(header(request, kControlTokenHeader), token)) {
    return refusal(403, "the control token is missing or wrong (see the devnet's ready line)");
  }
  std::string_view type = header(request, "content-type");
  // Only the media type before any ';' is compared, trimmed and lowered, so "Application/JSON;
  // charset=utf-8" passes.
  if (lowerCase(trimmed(type.substr(0, type.find(';')))) != "application/json") {
    return refusal(415, "send the body as application/json");
  }
  return std::nullopt;
}

std::string controlToken(const char* fromEnvironment) {
  if (fromEnvironment == nullptr) {
    // Sixteen random bytes give a 32-character hex token.
    auto bytes = sdk::randomArray<16>();
    return sdk::toHex(bytes);
  }
  std::string_view given(fromEnvironment);
  bool plain = std::all_of(given.begin(), given.end(),
                           [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
  // A token given in the environment is used as it is, only when it has 16 to 256 characters, each
  // a letter, digit, '-' or '_'.
  if (given.size() < 16 || given.size() > 256 || !plain) {
    throw Error("the control token must be 16 to 256 letters, digits, '-' or '_'");
  }
  return std::string(given);
}

}  // namespace tavro::devnet
