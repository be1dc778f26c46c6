/*
 * Serves files from one folder by key: folderAssets canonicalises the root once and returns a
 * lookup that maps a key such as "/img/a.png" to that file's bytes. Each key is first split by
 * relativePathOf, which refuses keys like "a", "/a//b" or "/../x"; the joined path is then
 * canonicalised so links are followed, and a result outside the root throws. Missing files,
 * dangling links and non-regular files give no value, while refused paths and read failures throw
 * Error.
 */
#include "host/core/asset_folder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

#include "sdk/error.h"

namespace tavro::host {
namespace {

namespace fs = std::filesystem;

// The key's path below the folder, or an error for a key that could name
// something outside it.
fs::path relativePathOf(const std::string& key) {
  if (!key.starts_with('/') || key.find('\0') != std::string::npos) throw Error("refused asset path");
  fs::path relative;
  std::string_view rest = std::string_view(key).substr(1);
  while (true) {
    size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") throw Error("refused asset path");
    relative /= fs::path(segment);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return relative;
}

bool isWithin(const fs::path& path, const fs::path& root) {
  // Root must be a prefix component by component, so "/srv/a" does not contain "/srv/ab".
  auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return rootEnd == root.end();
}

}  // namespace

AssetLookup folderAssets(const fs::path& root) {
  std::error_code error;
  fs::path canonicalRoot = fs::canonical(root, error);
  if (error || !fs::is_directory(canonicalRoot)) throw Error("not a folder: " + root.string());

  return [canonicalRoot](const std::string& key) -> std::optional<std::string> {
    fs::path candidate = canonicalRoot / relativePathOf(key);
    std::error_code error;
    fs::path resolved = fs::canonical(candidate, error);
    if (error) return std::nullopt;  // absent, or a dangling link
    if (!isWithin(resolved, canonicalRoot)) throw Error("refused asset path");
    if (!fs::is_regular_file(resolved, error)) return std::nullopt;
    std::ifstream file(resolved, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) throw Error("could not read " + key);
    return body;
  };
}

}  // namespace tavro::host
