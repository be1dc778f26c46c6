// The front-end read from a folder on disk instead of the embedded table, so
// a developer (or a journey) sees a fresh UI build without relinking.
// Development only.
#pragma once

#include <filesystem>

#include "host/core/asset_server.h"

namespace tavro::host {

// A lookup over the files below `root`. A key ("/assets/app.js") names a
// regular file below the folder; keys with "." or ".." segments, empty
// segments (absolute paths), NUL bytes, or that resolve outside the folder
// through a symbolic link are refused with tavro::Error. Throws tavro::Error
// when `root` is not a folder.
AssetLookup folderAssets(const std::filesystem::path& root);

}  // namespace tavro::host
