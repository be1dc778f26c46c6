// Answers the page's requests on the application origin from an asset table.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/core/asset_table.h"

namespace tavro::host {

struct AssetResponse {
  std::string key;          // the table entry that was served
  std::string contentType;  // from the key's extension
  std::string body;         // decompressed bytes
  // The policy header value; set for ".html" entries only.
  std::optional<std::string> contentSecurityPolicy;
};

// Serves `requestPath` (a URL path; a query or fragment is ignored). One
// trailing "/" is stripped and the rest percent-decoded; an empty path means
// "/index.html". Lookup tries the path, then the path + ".html", then the
// path + "/index.html", then "/index.html" itself, so any unknown path yields
// the page. Throws tavro::Error when not even "/index.html" exists or when the
// stored bytes do not decompress.
AssetResponse serveAsset(std::span<const AssetEntry> table, std::string_view requestPath);

// The served bytes of one key (a path beginning with "/"), or nothing when
// the source has no such file. May throw tavro::Error to refuse the request.
using AssetLookup = std::function<std::optional<std::string>(const std::string& key)>;

// The same request rules as above over any source of files (the development
// server's assets folder).
AssetResponse serveAssetFrom(const AssetLookup& lookup, std::string_view requestPath);

// A lookup over an asset table, decompressing the entry it finds. The table's
// storage must outlive the lookup.
AssetLookup tableAssets(std::span<const AssetEntry> table);

// The content security policy of the page: eleven directives separated by
// "; ", allowing only what the page uses. We inject no inline code into the
// page, so no nonces or hashes are added to it.
std::string contentSecurityPolicyText();

// The Content-Type for a key, chosen by its extension (case-insensitive);
// "application/octet-stream" for anything unknown.
std::string_view contentTypeFor(std::string_view key);

}  // namespace tavro::host
