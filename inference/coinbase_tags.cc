/*
 * Reads miner announcements out of coinbase payload tags. The payload is hex-decoded, the bytes
 * after the fixed offset are read as text, and a tag's value runs from the tag to the next slash.
 * The escrow key and every capability id must be 64 lower-case hex characters after lower-casing.
 * escrowKeyIfCapable combines the two and returns the key only for a miner that lists the
 * requested model.
 */
#include "inference/coinbase_tags.h"

#include <algorithm>

#include "inference/hex_text.h"

namespace tavro::inference {
namespace {

// White space as text trimming knows it, for one-byte characters
// (0xa0 is the no-break space).
bool isTrimmable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
  // return.
  return byte == ' ' || (byte >= '\t' && byte <= '\r') || byte == 0xa0;
}

std::string trim(std::string_view text) {
  while (!text.empty() && isTrimmable(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimmable(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::optional<std::string> coinbaseTagValue(std::string_view payloadHex, std::string_view tag) {
  const std::optional<std::vector<uint8_t>> payload = tryDecodeHex(payloadHex);
  // A payload of exactly the offset length has no tag text, so it is refused like a shorter one.
  if (!payload || payload->size() <= kCoinbaseTagTextOffset) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(payload->data()) + kCoinbaseTagTextOffset,
                              payload->size() - kCoinbaseTagTextOffset);
  const size_t start = text.find(tag);
  if (start == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text.substr(start + tag.size());
  // Example: with the tag "/escrow:", the text "x/escrow: AB /ai:cap:c1" leaves the rest " AB
  // /ai:cap:c1". Cutting at the next '/' gives " AB ", and trimming gives "AB".
  return trim(rest.substr(0, rest.find('/')));
}

std::optional<std::string> coinbaseEscrowKey(std::string_view payloadHex) {
  const std::optional<std::string> value = coinbaseTagValue(payloadHex, kEscrowTag);
  if (!value) return std::nullopt;
  // Lower-casing comes before the check, so an upper-case key from a miner is accepted.
  std::string key = asciiLower(*value);
  if (!isLowerHex64(key)) return std::nullopt;
  return key;
}

std::vector<std::string> coinbaseCapabilities(std::string_view payloadHex) {
  const std::optional<std::string> value = coinbaseTagValue(payloadHex, kCapabilityTag);
  if (!value) return {};
  std::vector<std::string> ids;
  std::string_view rest = *value;
  while (true) {
    const size_t comma = rest.find(',');
    std::string id = asciiLower(trim(rest.substr(0, comma)));
    // One bad item, including the empty item a trailing comma leaves, returns an empty list and
    // drops the ids already collected.
    if (!isLowerHex64(id)) return {};
    ids.push_back(std::move(id));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return ids;
}

std::optional<std::string> escrowKeyIfCapable(std::string_view payloadHex, std::string_view modelIdHex) {
  std::optional<std::string> key = coinbaseEscrowKey(payloadHex);
  if (!key) return std::nullopt;
  const std::vector<std::string> ids = coinbaseCapabilities(payloadHex);
  // The requested id is lower-cased to compare with the lower-cased capability ids.
  if (std::find(ids.begin(), ids.end(), asciiLower(modelIdHex)) == ids.end()) return std::nullopt;
  return key;
}

}  // namespace tavro::inference
