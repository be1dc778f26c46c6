// Where a file the page downloads is saved.
#pragma once

#include <filesystem>
#include <string_view>

namespace tavro::host {

// A path in `folder` for the page's suggested file name that names no
// existing file: the name itself, else "name (1).ext", "name (2).ext", ….
// The suggestion is reduced to its last path component, so a page cannot
// write outside `folder`; an empty or dot-only name becomes "download".
std::filesystem::path uniqueDownloadPath(const std::filesystem::path& folder,
                                         std::string_view suggestedName);

}  // namespace tavro::host
