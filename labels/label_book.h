// The labels of one wallet: a note per transaction id and per address of
// the wallet, and a contact name per address the user pays, each with the
// time it was last written. Pure data and rules; label_store.h keeps a book
// sealed in the record store.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::labels {

// Longer labels are cut: a note, not a document.
inline constexpr size_t kMaxLabelCharacters = 255;
// A contact's name is what Send shows beside the address.
inline constexpr size_t kMaxContactNameCharacters = 64;

enum class LabelType { Transaction, Address };

// "tx" or "addr", the names the JSON Lines exchange format uses.
std::string_view labelTypeName(LabelType type);
std::optional<LabelType> labelTypeNamed(std::string_view name);

struct Label {
  std::string text;
  int64_t editedMs = 0;  // when it was last written, ms since the epoch
  bool operator==(const Label&) const = default;
};

struct LabelBook {
  std::map<std::string, Label> transactions;  // by lower-case transaction id
  std::map<std::string, Label> addresses;     // by address text
  std::map<std::string, Label> contacts;      // name by address paid to
  bool operator==(const LabelBook&) const = default;

  std::map<std::string, Label>& of(LabelType type) { return type == LabelType::Transaction ? transactions : addresses; }
};

// A label as kept and shown: trimmed, white space and line breaks folded
// to single spaces, control characters dropped, cut to kMaxLabelCharacters
// code points. "" means no label.
std::string cleanLabel(std::string_view text);

// The transaction id in `ref` lower-cased, or nothing when it is not 64 hex
// digits.
std::optional<std::string> transactionRef(std::string_view ref);

// One label to write, as the page or a file gives it.
struct LabelWrite {
  std::string type;  // "tx" or "addr"; anything else is refused
  std::string ref;
  std::string label;  // cleaned before it is kept; "" removes the label
  std::optional<int64_t> editedMs;  // none: now
};

struct LabelWriteCounts {
  size_t stored = 0;         // set or changed
  size_t removed = 0;        // an empty label that took one away
  size_t notThisWallet = 0;  // an address the wallet does not derive
  size_t invalid = 0;        // an unknown type or a ref that is no transaction id
};

// Writes `writes` into `book` in order. An address label is kept only when
// `isOwnAddress` answers true for it. An edit time after `nowMs` (a clock
// ahead, or a file claiming the future to win every later merge) is kept as
// `nowMs`.
LabelWriteCounts writeLabels(LabelBook& book, const std::vector<LabelWrite>& writes,
                             const std::function<bool(const std::string&)>& isOwnAddress, int64_t nowMs);

// Sets (or with a name that cleans to "" removes) the contact name of
// `address`, which the caller has checked is an address of the network.
// Answers the name kept.
std::string writeContact(LabelBook& book, const std::string& address, std::string_view name, int64_t nowMs);

// {"tx": {id: {"label", "edited"}}, "addr": {…}, "contacts": {…}}; a record
// written before contacts existed has no "contacts".
nlohmann::json labelBookToJson(const LabelBook& book);
// The book in `value`, or nothing when it is not of that shape.
std::optional<LabelBook> labelBookFromJson(const nlohmann::json& value);

}  // namespace tavro::labels
