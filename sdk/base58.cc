/*
 * Converts between bytes and Base58 by repeated change of base. Each input byte or character
 * multiplies the digit array built so far by 256 or 58 and adds itself through a carry. Leading
 * zero bytes and leading '1' characters map one to one. The check variants add or verify the first
 * four bytes of a double SHA-256 of the data.
 */
#include "sdk/base58.h"

#include <array>
#include <algorithm>

#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/secure_memory.h"

namespace tavro::sdk {

namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

constexpr std::array<int8_t, 128> makeReverseAlphabet() {
  std::array<int8_t, 128> table{};
  table.fill(-1);
  // Characters outside the alphabet keep -1, which the decoder reads as invalid; bytes of 128 or
  // more are refused before indexing.
  for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<size_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr std::array<int8_t, 128> kReverseAlphabet = makeReverseAlphabet();

std::array<uint8_t, 4> checksumOf(std::span<const uint8_t> data) {
  const Hash32 once = sha256(data);
  const Hash32 twice = sha256(once);
  return {twice[0], twice[1], twice[2], twice[3]};
}

}  // namespace

std::string base58Encode(std::span<const uint8_t> data) {
  size_t zeros = 0;
  while (zeros < data.size() && data[zeros] == 0) ++zeros;
  // Base-58 digits, least significant first; log(256)/log(58) < 1.37.
  std::vector<uint8_t> digits;
  digits.reserve((data.size() - zeros) * 137 / 100 + 1);
  for (size_t i = zeros; i < data.size(); ++i) {
    uint32_t carry = data[i];
    for (uint8_t& digit : digits) {
      carry += static_cast<uint32_t>(digit) << 8;
      digit = static_cast<uint8_t>(carry % 58);
      carry /= 58;
    }
    // A leftover carry adds new top digits. For {0x00, 0x3a}, the zero gives '1', then 58 becomes
    // digits 0,1 (least significant first), so the text is "121". Input of only zero bytes gives
    // only '1's.
    while (carry > 0) {
      digits.push_back(static_cast<uint8_t>(carry % 58));
      carry /= 58;
    }
  }
  std::string out(zeros, '1');
  out.reserve(zeros + digits.size());
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) out.push_back(kAlphabet[*it]);
  secureWipe(digits.data(), digits.size());  // extended private keys pass through here
  return out;
}

Bytes base58Decode(std::string_view text) {
  if (text.size() > kMaxBase58Length) throw Error("Invalid base58 text: too long.");
  size_t ones = 0;
  while (ones < text.size() && text[ones] == '1') ++ones;
  // Bytes, least significant first.
  Bytes bytes;
  bytes.reserve(text.size());
  for (size_t i = ones; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int8_t value = c < 128 ? kReverseAlphabet[c] : -1;
    if (value < 0) throw Error("Invalid base58 text: unexpected character.");
    uint32_t carry = static_cast<uint32_t>(value);
    for (uint8_t& byte : bytes) {
      carry += static_cast<uint32_t>(byte) * 58;
      byte = static_cast<uint8_t>(carry & 0xff);
      carry >>= 8;
    }
    // Decoding "121" reverses this: the leading '1' gives a zero byte, '2' gives byte 1, then the
    // last '1' multiplies it by 58, leaving {0x00, 0x3a}.
    while (carry > 0) {
      bytes.push_back(static_cast<uint8_t>(carry & 0xff));
      carry >>= 8;
    }
  }
  Bytes out(ones, 0);
  out.insert(out.end(), bytes.rbegin(), bytes.rend());
  secureWipe(bytes.data(), bytes.size());
  return out;
}

std::string base58CheckEncode(std::span<const uint8_t> data) {
  Bytes withChecksum(data.begin(), data.end());
  const auto checksum = checksumOf(data);
  withChecksum.insert(withChecksum.end(), checksum.begin(), checksum.end());
  std::string text = base58Encode(withChecksum);
  secureWipe(withChecksum.data(), withChecksum.size());
  return text;
}

Bytes base58CheckDecode(std::string_view text) {
  Bytes data = base58Decode(text);
  // Fewer than four decoded bytes cannot hold a checksum. Otherwise the last four must equal the
  // checksum of the bytes before them, and those bytes are returned.
  if (data.size() < 4) throw Error("Invalid base58 text: too short for a checksum.");
  const std::span<const uint8_t> body(data.data(), data.size() - 4);
  const auto expected = checksumOf(body);
  if (!std::equal(expected.begin(), expected.end(), data.end() - 4)) {
    throw Error("Invalid base58 text: checksum mismatch.");
  }
  data.resize(data.size() - 4);
  return data;
}

}  // namespace tavro::sdk
