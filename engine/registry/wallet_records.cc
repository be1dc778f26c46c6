/*
 * Reads and writes the registry's JSON and plain-text records in a KeyValueStore and normalises
 * user text. The map readers share textMembers, which collects text members and reports whether
 * the record was exactly an object of texts. When it was not, readStringMap returns what it has,
 * readStringMapForChange sets the record aside, and readStringMapStrict throws. Text cleanup
 * decodes with decodeUtf8, folds white space in foldedCodePoints and re-encodes with appendUtf8,
 * so the output is valid UTF-8 whatever the input bytes.
 */
#include "engine/registry/wallet_records.h"

#include <exception>

#include "engine/support/messages.h"

namespace tavro::engine {
namespace {

using nlohmann::json;

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t codePoint;
  size_t length;
};

// One UTF-8 sequence at `at`; an invalid, overlong or truncated sequence or
// a surrogate decodes as U+FFFD of length 1.
Decoded decodeUtf8(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  size_t length;
  char32_t value;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    // A continuation byte, or 0xF8 and above, cannot start a sequence.
    return {kReplacement, 1};
  }
  // A sequence cut off by the end of the text yields U+FFFD for its lead alone, and decoding
  // resumes at the next byte.
  if (at + length > text.size()) return {kReplacement, 1};
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return {kReplacement, 1};
    // Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9, with length 2.
    value = (value << 6) | (next & 0x3F);
  }
  // Overlong forms such as C0 80 fall below the minimum, and four-byte values above 0x10FFFF are
  // rejected too.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {kReplacement, 1};
  return {value, length};
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Unicode White_Space, plus the byte-order mark that editors leave behind.
bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
         c == 0xFEFF;
}

// Tab, line feed and U+0085 lie in this range, but foldedCodePoints tests white space first, so
// they are folded, not dropped.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Code points of `text`, white space folded to single spaces and trimmed;
// `dropControls` also removes control characters that are not white space.
std::u32string foldedCodePoints(std::string_view text, bool dropControls) {
  std::u32string out;
  bool pendingSpace = false;
  for (size_t at = 0; at < text.size();) {
    Decoded d = decodeUtf8(text, at);
    at += d.length;
    if (isWhiteSpace(d.codePoint)) {
      // A space is owed only once something precedes it, so leading white space vanishes; a run
      // still pending at the end is never written, which trims the tail: "  a \n b  " gives "a b".
      pendingSpace = !out.empty();
      continue;
    }
    // A dropped control leaves the pending space in place, so "a", space, a control, space, "b"
    // still gives "a b".
    if (dropControls && isControl(d.codePoint)) continue;
    if (pendingSpace) out += U' ';
    pendingSpace = false;
    out += d.codePoint;
  }
  return out;
}

std::string toUtf8(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (char32_t c : codePoints) appendUtf8(out, c);
  return out;
}

bool writeJson(KeyValueStore& store, std::string_view key, const json& value) {
  try {
    // Any exception, from dump or from the store, turns into false.
    store.set(key, value.dump());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The text members of `value`; `complete` tells whether it was exactly an
// object of texts.
StringMap textMembers(const json& value, bool& complete) {
  StringMap map;
  complete = value.is_object();
  if (!complete) return map;
  for (auto& [name, member] : value.items()) {
    if (member.is_string()) {
      map.emplace(name, member.get<std::string>());
    } else {
      // Text members are still collected: {"a":"x","b":1} gives {a: x} with complete false.
      complete = false;
    }
  }
  return map;
}

}  // namespace

StringMap readStringMap(KeyValueStore& store, std::string_view key) {
  try {
    bool complete = false;
    // Anything that is not an object, null included, reads as an empty map; every exception is
    // swallowed.
    return textMembers(store.readJson(key), complete);
  } catch (const std::exception&) {
    return {};
  }
}

StringMap readStringMapForChange(KeyValueStore& store, std::string_view key) {
  // No try here: store errors and a failing set-aside reach the caller.
  json value = store.readJsonOrSetAside(key);
  if (value.is_null()) return {};
  bool complete = false;
  StringMap map = textMembers(value, complete);
  // The members are collected before the set-aside, so the caller gets what survived and can
  // rewrite the key while the damaged original is kept.
  if (!complete) store.setAside(key);
  return map;
}

StringMap readStringMapStrict(KeyValueStore& store, std::string_view key, const Message& unreadable) {
  json value;
  try {
    value = store.readJson(key);
  } catch (const UnreadableRecordError&) {
    throw EngineError(unreadable);
  }
  if (value.is_null()) return {};
  bool complete = false;
  StringMap map = textMembers(value, complete);
  if (!complete) throw EngineError(unreadable);
  return map;
}

bool writeStringMap(KeyValueStore& store, std::string_view key, const StringMap& map) {
  return writeJson(store, key, json(map));
}

std::vector<std::string> readHiddenWallets(KeyValueStore& store) {
  std::vector<std::string> hidden;
  try {
    json value = store.readJsonOrSetAside(kHiddenKey);
    if (value.is_null()) return hidden;
    bool complete = value.is_array();
    if (complete) {
      // Text entries are kept, duplicates included, even when other entries are not; such an array
      // is set aside but still yields its texts.
      for (const json& entry : value) {
        if (entry.is_string()) {
          hidden.push_back(entry.get<std::string>());
        } else {
          complete = false;
        }
      }
    }
    if (!complete) store.setAside(kHiddenKey);
  } catch (const std::exception&) {
    // Unreadable now: every wallet is shown, the record stays.
  }
  return hidden;
}

bool writeHiddenWallets(KeyValueStore& store, const std::vector<std::string>& hidden) {
  return writeJson(store, kHiddenKey, json(hidden));
}

std::optional<std::string> readActiveWalletId(KeyValueStore& store) {
  try {
    return store.get(kActiveWalletKey);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void writeActiveWalletId(KeyValueStore& store, const std::string& accountId) {
  try {
    store.set(kActiveWalletKey, accountId);
  } catch (const std::exception&) {
  }
}

void migrateLegacySeedBlob(KeyValueStore& store, const std::string& prvKeyDataId) {
  if (prvKeyDataId.empty()) return;
  try {
    std::optional<std::string> legacy = store.get(kLegacySeedKey);
    if (!legacy || legacy->empty()) return;
    // The strict reader throws on a damaged map, so this write never replaces it with its
    // surviving members; the write's result is ignored.
    StringMap seeds = readStringMapStrict(store, kSeedsKey, kPhraseCopiesUnreadable);
    if (seeds.contains(prvKeyDataId)) return;
    seeds.emplace(prvKeyDataId, *legacy);
    writeStringMap(store, kSeedsKey, seeds);
  } catch (const std::exception&) {
    // Copies that cannot be read now are not rewritten; the older key stays.
  }
}

std::string foldWhitespace(std::string_view text) { return toUtf8(foldedCodePoints(text, false)); }

std::string cleanDisplayText(std::string_view text, size_t maxCharacters) {
  std::u32string folded = foldedCodePoints(text, true);
  // The cut counts code points after folding, so a multi-byte character is never split.
  if (folded.size() > maxCharacters) folded.resize(maxCharacters);
  return toUtf8(folded);
}

std::string cleanAlias(std::optional<std::string_view> text, size_t n) {
  std::string alias = text ? cleanDisplayText(*text, kMaxAliasCharacters) : std::string();
  // A missing text and one left empty by cleaning both give the numbered default.
  if (alias.empty()) return "Wallet " + std::to_string(n);
  return alias;
}

}  // namespace tavro::engine
