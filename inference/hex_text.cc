/*
 * Hex helpers for protocol text. A shared digit decoder drives tryDecodeHex, and decodeHexOrThrow
 * is the throwing form built on it. The file also provides prefix stripping, ASCII lower-casing,
 * and the strict 64-character lower-case check that the escrow and capability parsers use.
 */
#include "inference/hex_text.h"

#include "sdk/error.h"
#include "sdk/secure_memory.h"

namespace tavro::inference {
namespace {

// Returns -1 for a non-digit, so a single sign test catches either half of a pair.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<sdk::Bytes> tryDecodeHex(std::string_view hex) {
  // An odd length is refused before anything is allocated. An empty string decodes to empty bytes.
  if (hex.size() % 2 != 0) return std::nullopt;
  sdk::Bytes out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const int high = hexDigit(hex[2 * i]);
    const int low = hexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) {
      // The text may be a private key: leave none of it behind.
      sdk::secureWipe(out.data(), out.size());
      return std::nullopt;
    }
    // Example: "a7" gives high 10 and low 7, so 10 << 4 | 7 = 0xa7.
    out[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return out;
}

sdk::Bytes decodeHexOrThrow(std::string_view hex) {
  std::optional<sdk::Bytes> bytes = tryDecodeHex(hex);
  if (!bytes) throw Error("invalid hex string");
  return std::move(*bytes);
}

std::string_view stripHexPrefix(std::string_view hex) {
  // Only a lower-case "0x" is removed; "0X" stays.
  if (hex.starts_with("0x")) hex.remove_prefix(2);
  return hex;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool isLowerHex64(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace tavro::inference
