// Miners announce their escrow key and the models they serve in the tags of
// their coinbase payloads: "/escrow:{64 hex}" and "/ai:cap:{id},{id},...".
// The tag text starts at byte 19 of the payload, one character per byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::inference {

inline constexpr size_t kCoinbaseTagTextOffset = 19;
inline constexpr std::string_view kEscrowTag = "/escrow:";
inline constexpr std::string_view kCapabilityTag = "/ai:cap:";

// The value of `tag` in a coinbase payload (hex): the text after the tag's
// first occurrence up to the next "/" or the end, trimmed. Nothing when the
// payload is not hex or the tag does not occur.
std::optional<std::string> coinbaseTagValue(std::string_view payloadHex, std::string_view tag);

// The escrow key (64 lower-case hex characters) the payload announces, if any.
std::optional<std::string> coinbaseEscrowKey(std::string_view payloadHex);

// The model ids (lower-case hex) the payload announces. One malformed item
// voids the whole list: a miner whose tag we cannot read serves nothing.
std::vector<std::string> coinbaseCapabilities(std::string_view payloadHex);

// The payload's escrow key when its capability list names `modelIdHex`
// (either case), else nothing.
std::optional<std::string> escrowKeyIfCapable(std::string_view payloadHex, std::string_view modelIdHex);

}  // namespace tavro::inference
