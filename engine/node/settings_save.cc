/*
 * Checks a node setting before it is stored and tells whether a save changes the node.
 */
#include "engine/node/settings_save.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "engine/support/messages.h"

namespace tavro::engine {
namespace {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // Casts to unsigned char first, since std::tolower of a negative char is undefined.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The host of a url after its scheme: up to a port, a path or the end.
std::string_view hostOf(std::string_view rest) { return rest.substr(0, rest.find_first_of(":/")); }

}  // namespace

std::optional<Message> nodeSettingsProblem(const NodeSettings& settings) {
  const std::string url = lowerCase(settings.url);
  const bool secure = startsWith(url, "wss://");
  if (!secure && !startsWith(url, "ws://")) return kNodeUrlScheme;
  const std::string_view host = hostOf(std::string_view(url).substr(secure ? 6 : 5));
  if (host.empty()) return kNodeUrlScheme;
  if (!secure && host != "127.0.0.1" && host != "localhost") return kRemoteNodeNeedsTls;
  if (settings.networkId.empty()) return kChooseNetwork;
  return std::nullopt;
}

bool nodeChanges(const NodeSettings& stored, const NodeSettings& next) {
  // Same as !(stored == next), since NodeSettings has only these two members.
  return stored.url != next.url || stored.networkId != next.networkId;
}

}  // namespace tavro::engine
