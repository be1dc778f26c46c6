/*
 * Parses and builds network addresses. Both paths check the prefix against the known network
 * prefixes and the payload length against the version byte before text_ is set. The text form is
 * always encoded again from prefix and bytes, so equality compares one canonical text.
 */
#include "sdk/address.h"

#include "sdk/cashaddr.h"
#include "sdk/error.h"
#include "sdk/network.h"

namespace tavro::sdk {

namespace {

size_t payloadLengthFor(uint8_t version) {
  // Any byte outside the three versions falls through to 0, which the constructors read as an
  // unknown version.
  switch (static_cast<AddressVersion>(version)) {
    case AddressVersion::PubKey: return 32;
    case AddressVersion::PubKeyEcdsa: return 33;
    case AddressVersion::ScriptHash: return 32;
  }
  return 0;
}

}  // namespace

Address::Address(std::string_view text) {
  CashAddrText decoded = cashAddrDecode(text);
  if (!isKnownAddressPrefix(decoded.prefix)) throw Error("Invalid address: unknown prefix.");
  if (decoded.data.empty()) throw Error("Invalid address: empty payload.");
  const uint8_t version = decoded.data[0];
  const size_t expected = payloadLengthFor(version);
  if (expected == 0) throw Error("Invalid address: unknown version.");
  // The decoded data holds the version byte plus the payload, so a PubKey address needs 33 bytes.
  if (decoded.data.size() != expected + 1) throw Error("Invalid address: wrong payload length.");
  prefix_ = std::move(decoded.prefix);
  version_ = static_cast<AddressVersion>(version);
  payload_.assign(decoded.data.begin() + 1, decoded.data.end());
  text_ = cashAddrEncode(prefix_, decoded.data);
}

Address::Address(std::string_view prefix, AddressVersion version, std::span<const uint8_t> payload)
    : prefix_(prefix), version_(version), payload_(payload.begin(), payload.end()) {
  if (!isKnownAddressPrefix(prefix_)) throw Error("Invalid address: unknown prefix.");
  const size_t expected = payloadLengthFor(static_cast<uint8_t>(version));
  if (expected == 0) throw Error("Invalid address: unknown version.");
  if (payload.size() != expected) throw Error("Invalid address: wrong payload length.");
  Bytes data;
  data.reserve(payload.size() + 1);
  data.push_back(static_cast<uint8_t>(version));
  data.insert(data.end(), payload.begin(), payload.end());
  text_ = cashAddrEncode(prefix_, data);
}

bool Address::validate(std::string_view text) noexcept {
  try {
    Address parsed(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tavro::sdk
