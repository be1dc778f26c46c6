// The front-end's files as compiled into the executable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tavro::host {

// One stored file: its URL path (begins with "/") and its brotli-compressed
// bytes.
struct AssetEntry {
  std::string_view key;
  const uint8_t* data;
  size_t size;
};

// The table of the current build, in the order the build step wrote it.
// Defined in a generated source of the `tavro_assets_embedded` library, which
// only the executables link; tests build their own tables.
std::span<const AssetEntry> embeddedAssets();

}  // namespace tavro::host
