/*
 * Turns a page request path into a response by trying up to four candidate keys against an
 * AssetLookup, which either inflates a brotli entry from an asset table or reads from another
 * source such as a folder. serveAsset is the table shortcut: tableAssets wraps the table in a
 * lookup that scans it by exact key and decompresses the match again on every request. The key
 * that matched then decides the Content-Type and, for HTML only, the content security policy
 * value.
 */
#include "host/core/asset_server.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "sdk/error.h"

namespace tavro::host {
namespace {

// Value of one hex digit in either case, or -1, which percentDecode reads as "not an escape".
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" not followed by two hex digits is kept as it is.
std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the "%": "%2F" becomes "/", while "%2" at the end of the text or
    // "%G1" is copied through unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]);
      int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the two hex digits just consumed; the loop's own increment moves past the "%".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Linear scan comparing whole keys; if a key repeats the first entry wins, and null makes the
// lookup report no such file.
const AssetEntry* find(std::span<const AssetEntry> table, std::string_view key) {
  auto it = std::find_if(table.begin(), table.end(),
                         [&](const AssetEntry& e) { return e.key == key; });
  return it == table.end() ? nullptr : &*it;
}

std::string decompress(const AssetEntry& entry) {
  // Default allocators, so a null state can only mean allocation failed; it is reported with the
  // key.
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) throw Error("out of memory decompressing " + std::string(entry.key));
  std::string out;
  size_t availableIn = entry.size;
  const uint8_t* nextIn = entry.data;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::array<uint8_t, 64 * 1024> buffer;
  // Each pass fills at most 64 KiB and appends what was written; the loop repeats only while the
  // decoder reports that its output buffer ran full.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t availableOut = buffer.size();
    uint8_t* nextOut = buffer.data();
    result = BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &nextOut,
                                           nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - availableOut);
  }
  BrotliDecoderDestroyInstance(state);
  // Any other result, such as NEEDS_MORE_INPUT from a truncated stream, or input left over after
  // the stream ended, marks the entry damaged. The decoder is destroyed before the throw, so it is
  // not leaked.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || availableIn != 0) {
    throw Error("stored asset is damaged: " + std::string(entry.key));
  }
  return out;
}

}  // namespace

AssetResponse serveAsset(std::span<const AssetEntry> table, std::string_view requestPath) {
  return serveAssetFrom(tableAssets(table), requestPath);
}

AssetLookup tableAssets(std::span<const AssetEntry> table) {
  // The span is captured by value, so the lookup keeps pointing into the caller's table storage.
  return [table](const std::string& key) -> std::optional<std::string> {
    const AssetEntry* entry = find(table, key);
    if (entry == nullptr) return std::nullopt;
    return decompress(*entry);
  };
}

AssetResponse serveAssetFrom(const AssetLookup& lookup, std::string_view requestPath) {
  // Example: "/wallet/?tab=1#x" becomes "/wallet/", then "/wallet", and the candidates tried are
  // "/wallet", "/wallet.html", "/wallet/index.html" and "/index.html". A bare "/" becomes empty
  // and so "/index.html".
  requestPath = requestPath.substr(0, requestPath.find_first_of("?#"));
  if (requestPath.ends_with('/')) requestPath.remove_suffix(1);
  std::string path = percentDecode(requestPath);
  if (path.empty()) path = "/index.html";
  // A relative path such as "app.js" gets its leading slash so it can match keys, which begin with
  // "/".
  if (!path.starts_with('/')) path.insert(0, 1, '/');

  AssetResponse response;
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    // The first candidate with a body wins; a throw from the lookup (a refused key, a damaged
    // entry) is not caught here and leaves the function.
    if (std::optional<std::string> body = lookup(candidate)) {
      response.key = candidate;
      response.body = std::move(*body);
      break;
    }
  }
  // An empty key means no candidate matched, not even the fallback page.
  if (response.key.empty()) throw Error("asset not found: " + path);

  response.contentType = contentTypeFor(response.key);
  // Only HTML gets the policy; scripts, styles and images leave contentSecurityPolicy empty.
  if (response.key.ends_with(".html")) response.contentSecurityPolicy = contentSecurityPolicyText();
  return response;
}

std::string contentSecurityPolicyText() {
  // The page reaches the engine through the bridge only: it connects to no
  // node or web service itself, compiles no WebAssembly and makes no blob
  // workers. 'self' also covers the development server's bridge WebSocket.
  const std::array<std::string, 11> directives = {
      "default-src 'self'",
      "script-src 'self'",
      "style-src 'self' 'unsafe-inline'",
      "img-src 'self' data:",
      "connect-src 'self'",
      "font-src 'self' data:",
      "worker-src 'self'",
      "object-src 'none'",
      "base-uri 'self'",
      "frame-ancestors 'none'",
      "form-action 'self'",
  };
  // Joins the directives with "; " and adds no trailing separator.
  std::string text;
  for (const std::string& directive : directives) {
    if (!text.empty()) text += "; ";
    text += directive;
  }
  return text;
}

std::string_view contentTypeFor(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
  };
  size_t dot = key.rfind('.');
  // The dot must lie in the last segment: "/v1.2/readme" has a dot but a slash after it, so it
  // gets octet-stream.
  if (dot == std::string_view::npos || key.find('/', dot) != std::string_view::npos) {
    return "application/octet-stream";
  }
  // The extension keeps its dot and is lower-cased, so "/fonts/A.WOFF2" matches ".woff2".
  std::string extension(key.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [ext, type] : kTypes) {
    if (extension == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace tavro::host
