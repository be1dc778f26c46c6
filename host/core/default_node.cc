/*
 * Validates a command-line node URL and network id and returns them unchanged as node settings.
 */
#include "host/core/default_node.h"

#include <charconv>
#include <string_view>

#include "sdk/error.h"
#include "sdk/network.h"

namespace tavro::host {

engine::NodeSettings parseDefaultNode(const std::string& url, const std::string& networkId) {
  std::string_view rest = url;
  if (rest.starts_with("ws://")) {
    rest.remove_prefix(5);
  } else if (rest.starts_with("wss://")) {
    rest.remove_prefix(6);
  } else {
    throw Error("the default node must start with ws:// or wss://");
  }
  const size_t colon = rest.rfind(':');
  const std::string_view host = rest.substr(0, colon);
  const std::string_view portText = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  unsigned port = 0;
  auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (host.empty() || host.find_first_of("/?#@ ") != std::string_view::npos || portText.empty() ||
      error != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535) {
    throw Error("the default node must be ws://HOST:PORT or wss://HOST:PORT");
  }
  sdk::addressPrefixFor(networkId);  // throws for a network the wallet does not know
  return {url, networkId};
}

}  // namespace tavro::host
