/*
 * Rebuilds a byte string as valid UTF-8. Each well-formed sequence is copied whole, and one U+FFFD
 * is written for each lead byte that is invalid or whose sequence breaks off. classify gives, for
 * each lead byte, how many continuation bytes follow and the narrower range its first continuation
 * byte must fall in.
 */
#include "inference/utf8_text.h"

namespace tavro::inference {
namespace {

constexpr char kReplacement[] = "\xef\xbf\xbd";

struct LeadByte {
  int continuations;  // -1: not a lead byte
  uint8_t lower;      // bounds of the first continuation byte
  uint8_t upper;
};

LeadByte classify(uint8_t b) {
  if (b >= 0xc2 && b <= 0xdf) return {1, 0x80, 0xbf};
  if (b == 0xe0) return {2, 0xa0, 0xbf};  // no overlong forms
  if (b == 0xed) return {2, 0x80, 0x9f};  // no surrogates
  if (b >= 0xe1 && b <= 0xef) return {2, 0x80, 0xbf};
  if (b == 0xf0) return {3, 0x90, 0xbf};
  if (b == 0xf4) return {3, 0x80, 0x8f};  // nothing above U+10FFFF
  if (b >= 0xf1 && b <= 0xf3) return {3, 0x80, 0xbf};
  return {-1, 0, 0};
}

}  // namespace

std::string utf8WithReplacement(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    LeadByte expect = classify(lead);
    if (expect.continuations < 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool complete = true;
    // Only the first continuation byte uses the lead-specific range; later ones use 80..BF. On a
    // failure j stays at the bad byte, so E0 80 yields two U+FFFD: E0 rejects 80 because it needs
    // A0..BF, then 80 is not a lead byte.
    for (int seen = 0; seen < expect.continuations; ++seen, ++j) {
      if (j >= bytes.size() || bytes[j] < expect.lower || bytes[j] > expect.upper) {
        complete = false;
        break;
      }
      expect.lower = 0x80;
      expect.upper = 0xbf;
    }
    if (complete) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), j - i);
    } else {
      out += kReplacement;  // the offending byte is read again as a lead
    }
    i = j;
  }
  return out;
}

}  // namespace tavro::inference
