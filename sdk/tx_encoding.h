// Little-endian building blocks of the transaction serialisation, shared by
// the serialiser, the id and the signature hash so they cannot drift apart.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "sdk/types.h"

namespace tavro::sdk::encoding {

// The bytes of a text constant (hash keys such as "TransactionID").
inline std::span<const uint8_t> textBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline void putU8(Bytes& out, uint8_t v) { out.push_back(v); }

inline void putU16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void putU32(Bytes& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void putU64(Bytes& out, uint64_t v) {
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void putRaw(Bytes& out, std::span<const uint8_t> raw) {
  out.insert(out.end(), raw.begin(), raw.end());
}

// A byte string: u64 length, then the bytes.
inline void putBytes(Bytes& out, std::span<const uint8_t> raw) {
  putU64(out, raw.size());
  putRaw(out, raw);
}

inline void putOutpoint(Bytes& out, const Outpoint& outpoint) {
  putRaw(out, outpoint.transactionId);
  putU32(out, outpoint.index);
}

// A script with its version: u16 version, then the script as a byte string.
inline void putScript(Bytes& out, const ScriptPublicKey& script) {
  putU16(out, script.version);
  putBytes(out, script.script);
}

// Encoded sizes, for size computations that must match the writers above.
inline constexpr uint64_t kOutpointSize = 32 + 4;
inline constexpr uint64_t kLengthPrefixSize = 8;
inline uint64_t scriptSize(const ScriptPublicKey& script) {
  return 2 + kLengthPrefixSize + script.script.size();
}

}  // namespace tavro::sdk::encoding
