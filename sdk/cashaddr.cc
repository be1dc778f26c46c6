/*
 * Converts between bytes and "prefix:payload" text made of 5-bit groups with a 40-bit BCH
 * checksum. polyModStep advances the checksum state by one group, and prefixState seeds that state
 * from the prefix. Encoding folds each group into the state as it emits it. split checks case,
 * prefix, characters and checksum for both decoding and cashAddrChecksumValid. cashAddrDecode then
 * regroups the 5-bit values into bytes and checks the padding.
 */
#include "sdk/cashaddr.h"

#include <array>
#include <optional>

#include "sdk/error.h"

namespace tavro::sdk {

namespace {

constexpr std::string_view kAlphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr size_t kChecksumGroups = 8;

// Maps an ASCII code to its alphabet index and everything else to -1; e.g. 'q' maps to 0 and 'p'
// to 1. Only lower-case letters are mapped, so callers lower-case first.
constexpr std::array<int8_t, 128> makeReverseAlphabet() {
  std::array<int8_t, 128> table{};
  table.fill(-1);
  for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<size_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr std::array<int8_t, 128> kReverseAlphabet = makeReverseAlphabet();

// The generator terms to fold in for each value of the 5 bits shifted out.
constexpr std::array<uint64_t, 32> makeGeneratorTable() {
  constexpr uint64_t kGenerators[5] = {0x98f2bc8e61ULL, 0x79b76d99e2ULL, 0xf33e5fb3c4ULL, 0xae2eabe2a8ULL,
                                       0x1e4f43e470ULL};
  std::array<uint64_t, 32> table{};
  // Entry `top` is the XOR of the generators for each set bit of `top`, so one lookup replaces
  // five conditional XORs; e.g. entry 3 is the first generator XOR the second.
  for (size_t top = 0; top < 32; ++top) {
    for (size_t bit = 0; bit < 5; ++bit) {
      if (top & (size_t{1} << bit)) table[top] ^= kGenerators[bit];
    }
  }
  return table;
}
constexpr std::array<uint64_t, 32> kGeneratorTable = makeGeneratorTable();

uint64_t polyModStep(uint64_t c, uint8_t value) {
  // The state holds 40 bits. The top 5 are shifted out and folded back through the table, while
  // the low 35 move up to make room for the new group.
  const uint64_t top = c >> 35;
  return (((c & 0x07ffffffffULL) << 5) ^ value) ^ kGeneratorTable[top];
}

// The polymod state after the prefix and the separator's 0.
uint64_t prefixState(std::string_view prefix) {
  uint64_t c = 1;
  // Only the low 5 bits of each character count; e.g. 'a' (0x61) contributes 1.
  for (char ch : prefix) c = polyModStep(c, static_cast<uint8_t>(ch) & 0x1f);
  return polyModStep(c, 0);
}

bool isPrefixChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

char toLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

struct Split {
  std::string prefix;
  Bytes groups;  // 5-bit values of the payload, checksum included
};

// Lower-cases, splits and maps to 5-bit groups; nullopt with `why` on failure.
std::optional<Split> split(std::string_view text, const char*& why) {
  // The length cap is checked before any character is read. Case is judged over the whole text,
  // prefix included.
  if (text.size() > kMaxCashAddrLength) return why = "too long", std::nullopt;
  bool lower = false, upper = false;
  for (char c : text) {
    lower |= (c >= 'a' && c <= 'z');
    upper |= (c >= 'A' && c <= 'Z');
  }
  if (lower && upper) return why = "mixed case", std::nullopt;
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return why = "missing prefix", std::nullopt;
  Split out;
  out.prefix.reserve(colon);
  for (char c : text.substr(0, colon)) {
    c = toLower(c);
    if (!isPrefixChar(c)) return why = "bad prefix", std::nullopt;
    out.prefix.push_back(c);
  }
  const std::string_view payload = text.substr(colon + 1);
  if (payload.size() < kChecksumGroups) return why = "too short", std::nullopt;
  out.groups.reserve(payload.size());
  for (char c : payload) {
    c = toLower(c);
    // The unsigned test keeps a negative char from indexing the table.
    const int8_t value = (static_cast<unsigned char>(c) < 128) ? kReverseAlphabet[static_cast<size_t>(c)] : -1;
    if (value < 0) return why = "unexpected character", std::nullopt;
    out.groups.push_back(static_cast<uint8_t>(value));
  }
  uint64_t c = prefixState(out.prefix);
  for (uint8_t g : out.groups) c = polyModStep(c, g);
  // Over prefix, separator and every group, checksum included, a valid text leaves a state of
  // exactly 1.
  if ((c ^ 1) != 0) return why = "bad checksum", std::nullopt;
  return out;
}

}  // namespace

uint64_t cashAddrPolyMod(std::span<const uint8_t> values) {
  uint64_t c = 1;
  for (uint8_t v : values) c = polyModStep(c, v);
  return c ^ 1;
}

std::string cashAddrEncode(std::string_view prefix, std::span<const uint8_t> data) {
  for (char c : prefix) {
    if (!isPrefixChar(c)) throw Error("Invalid address prefix.");
  }
  if (prefix.empty()) throw Error("Invalid address prefix.");
  // Rounds bits up to whole groups: 20 bytes give 160 bits and 32 groups; 21 bytes give 168 bits
  // and 34 groups, with 2 zero padding bits.
  const size_t dataGroups = (data.size() * 8 + 4) / 5;
  std::string out;
  out.reserve(prefix.size() + 1 + dataGroups + kChecksumGroups);
  out.append(prefix);
  out.push_back(':');

  uint64_t c = prefixState(prefix);
  auto emit = [&](uint8_t group) {
    c = polyModStep(c, group);
    out.push_back(kAlphabet[group]);
  };
  uint32_t acc = 0;
  int bits = 0;
  for (uint8_t byte : data) {
    acc = (acc << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      emit(static_cast<uint8_t>((acc >> bits) & 0x1f));
    }
  }
  if (bits > 0) emit(static_cast<uint8_t>((acc << (5 - bits)) & 0x1f));
  // Eight zero groups make room for the checksum. The final state XOR 1 is the checksum, written
  // most significant group first (shifts 35, 30, ..., 0).
  for (size_t i = 0; i < kChecksumGroups; ++i) c = polyModStep(c, 0);
  const uint64_t checksum = c ^ 1;
  for (size_t i = 0; i < kChecksumGroups; ++i) {
    out.push_back(kAlphabet[(checksum >> (5 * (kChecksumGroups - 1 - i))) & 0x1f]);
  }
  return out;
}

CashAddrText cashAddrDecode(std::string_view text) {
  const char* why = "";
  std::optional<Split> parts = split(text, why);
  if (!parts) throw Error(std::string("Invalid address: ") + why + ".");
  CashAddrText out{std::move(parts->prefix), {}};
  // split rejects payloads under 8 groups, so this cannot underflow. The 0xfff mask keeps 12 bits,
  // enough for 7 leftover bits plus 5 new ones. For 34 groups the loop yields 21 bytes and leaves
  // 2 bits.
  const size_t dataGroups = parts->groups.size() - kChecksumGroups;
  out.data.reserve(dataGroups * 5 / 8);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < dataGroups; ++i) {
    acc = ((acc << 5) | parts->groups[i]) & 0xfff;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.data.push_back(static_cast<uint8_t>((acc >> bits) & 0xff));
    }
  }
  // Whole bytes only: at most 4 padding bits, all zero.
  if (bits >= 5 || (acc & ((1u << bits) - 1)) != 0) throw Error("Invalid address: bad padding.");
  return out;
}

bool cashAddrChecksumValid(std::string_view text) {
  const char* why = "";
  return split(text, why).has_value();
}

}  // namespace tavro::sdk
