// What the window does with a page's request to go somewhere.
#pragma once

#include <string_view>

namespace tavro::host {

// The page's own origin as served from the asset table.
inline constexpr std::string_view kAppOrigin = "tavro://app";
inline constexpr std::string_view kAppPageUrl = "tavro://app/index.html";

enum class LinkAction {
  kLoadInView,     // the app's own pages, in-memory downloads, about:blank
  kOpenInBrowser,  // http(s) links, in the user's browser
  kRefuse,         // anything else (file:, custom schemes, …)
};

// Classifies a navigation or new-window request for `uri`. A new window is
// never opened in the program, so `newWindow` turns in-app targets into
// refusals.
LinkAction classifyLink(std::string_view uri, bool newWindow);

}  // namespace tavro::host
