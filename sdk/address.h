// Tavro addresses: "prefix:payload" in the checksummed base32 of
// sdk/cashaddr.h, where the encoded bytes are one version byte followed by
// the key or hash. The prefix names the network (sdk/network.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sdk/types.h"

namespace tavro::sdk {

enum class AddressVersion : uint8_t {
  PubKey = 0,       // Schnorr x-only public key, 32 bytes (61 payload characters)
  PubKeyEcdsa = 1,  // ECDSA compressed public key, 33 bytes
  ScriptHash = 8,   // script hash, 32 bytes
};

class Address {
 public:
  // Parses address text, all lower or all upper case. Throws tavro::Error
  // ("Invalid address: ...") on an unknown prefix, bad characters, mixed
  // case, a wrong checksum, an unknown version or a payload of the wrong
  // length for its version.
  explicit Address(std::string_view text);

  // Builds an address; throws tavro::Error when the prefix is not a network
  // prefix or the payload length does not match the version.
  Address(std::string_view prefix, AddressVersion version, std::span<const uint8_t> payload);

  // True when the text parses as above. Never throws.
  static bool validate(std::string_view text) noexcept;

  // Lower-case text form.
  const std::string& toString() const { return text_; }
  const std::string& prefix() const { return prefix_; }
  AddressVersion version() const { return version_; }
  // The key or hash without the version byte (for PubKey: the x-only key).
  const Bytes& payload() const { return payload_; }

  bool operator==(const Address& other) const { return text_ == other.text_; }

 private:
  std::string prefix_;
  AddressVersion version_;
  Bytes payload_;
  std::string text_;
};

}  // namespace tavro::sdk
