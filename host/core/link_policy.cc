/*
 * Decides what the window does with a request to go somewhere. In-app targets load in the view
 * unless a new window is asked for. http and https links leave for the browser only on a user
 * gesture, and everything else is refused.
 */
#include "host/core/link_policy.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tavro::host {
namespace {

// True when `uri` is `origin` itself or a path below it ("tavro://app.evil"
// is another origin).
bool withinOrigin(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return false;
  std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string lowerScheme(std::string_view uri) {
  std::string scheme(uri.substr(0, uri.find(':')));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

}  // namespace

LinkAction classifyLink(std::string_view uri, bool newWindow, bool userGesture) {
  const bool inApp = withinOrigin(uri, kAppOrigin) ||
                     (uri.starts_with("blob:") && withinOrigin(uri.substr(5), kAppOrigin)) ||
                     uri == "about:blank";
  if (inApp) return newWindow ? LinkAction::kRefuse : LinkAction::kLoadInView;
  if (uri.find(':') == std::string_view::npos) return LinkAction::kRefuse;
  const std::string scheme = lowerScheme(uri);
  const bool outside = std::find(kOutsideLinkSchemes.begin(), kOutsideLinkSchemes.end(), scheme) !=
                       kOutsideLinkSchemes.end();
  return outside && userGesture ? LinkAction::kOpenInBrowser : LinkAction::kRefuse;
}

}  // namespace tavro::host
