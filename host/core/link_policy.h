// What the window does with a page's request to go somewhere.
#pragma once

#include <array>
#include <string_view>

namespace tavro::host {

// The page's own origin as served from the asset table.
inline constexpr std::string_view kAppOrigin = "tavro://app";
inline constexpr std::string_view kAppPageUrl = "tavro://app/index.html";

// The schemes a link may leave the app with, lower case; the page shows
// links of any other scheme as text. The page reads the same list from
// ui/src/host/outside-link-schemes.json (a test keeps the two equal).
inline constexpr std::array<std::string_view, 2> kOutsideLinkSchemes = {"http", "https"};

enum class LinkAction {
  kLoadInView,     // the app's own pages, in-memory downloads, about:blank
  kOpenInBrowser,  // links of an outside scheme, in the user's browser
  kRefuse,         // anything else (file:, custom schemes, …)
};

// Classifies a navigation or new-window request for `uri`. A new window is
// never opened in the program, so `newWindow` turns in-app targets into
// refusals. An outside link opens only when the user's click (`userGesture`)
// asked for it, never on the page's own initiative.
LinkAction classifyLink(std::string_view uri, bool newWindow, bool userGesture);

}  // namespace tavro::host
