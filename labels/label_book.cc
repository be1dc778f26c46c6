/*
 * Keeps a wallet's label book. writeLabels applies checked edits to the transaction or address map
 * that LabelBook::of selects, and writeContact edits the contact map. The JSON pair turns the
 * three maps into one object keyed by ref and back. Every stored entry holds its cleaned text and
 * an edit time in milliseconds, and reading refuses the whole book when any entry is malformed.
 */
#include "labels/label_book.h"

#include <algorithm>

#include "engine/registry/wallet_records.h"

namespace tavro::labels {
namespace {

using nlohmann::json;

constexpr size_t kTransactionIdHexDigits = 64;

json labelsToJson(const std::map<std::string, Label>& labels) {
  json out = json::object();
  for (const auto& [ref, label] : labels) out[ref] = {{"label", label.text}, {"edited", label.editedMs}};
  return out;
}

// Fails on the first entry that lacks a string "label" or an integer "edited". Entries already
// copied into out stay there, and labelBookFromJson drops them by answering nothing.
bool labelsFromJson(const json& value, std::map<std::string, Label>& out) {
  if (!value.is_object()) return false;
  for (const auto& [ref, entry] : value.items()) {
    if (!entry.is_object()) return false;
    auto text = entry.find("label");
    auto edited = entry.find("edited");
    if (text == entry.end() || !text->is_string() || edited == entry.end() || !edited->is_number_integer()) {
      return false;
    }
    out[ref] = Label{text->get<std::string>(), edited->get<int64_t>()};
  }
  return true;
}

}  // namespace

std::string_view labelTypeName(LabelType type) { return type == LabelType::Transaction ? "tx" : "addr"; }

std::optional<LabelType> labelTypeNamed(std::string_view name) {
  if (name == "tx") return LabelType::Transaction;
  if (name == "addr") return LabelType::Address;
  return std::nullopt;
}

std::string cleanLabel(std::string_view text) { return engine::cleanDisplayText(text, kMaxLabelCharacters); }

// Upper-case hex digits are lowered before the digit check, so a 64-character id in either case
// gives one key. A wrong length or any non-hex character gives nothing.
std::optional<std::string> transactionRef(std::string_view ref) {
  if (ref.size() != kTransactionIdHexDigits) return std::nullopt;
  std::string id(ref);
  for (char& c : id) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return id;
}

LabelWriteCounts writeLabels(LabelBook& book, const std::vector<LabelWrite>& writes,
                             const std::function<bool(const std::string&)>& isOwnAddress, int64_t nowMs) {
  LabelWriteCounts counts;
  for (const LabelWrite& write : writes) {
    const std::optional<LabelType> type = labelTypeNamed(write.type);
    std::optional<std::string> ref;
    // An unknown type leaves ref empty and is counted invalid; an empty address text is invalid
    // too.
    if (type == LabelType::Transaction) ref = transactionRef(write.ref);
    if (type == LabelType::Address) ref = write.ref;
    if (!ref || ref->empty()) {
      ++counts.invalid;
      continue;
    }
    if (type == LabelType::Address && !isOwnAddress(*ref)) {
      ++counts.notThisWallet;
      continue;
    }
    std::map<std::string, Label>& labels = book.of(*type);
    std::string text = cleanLabel(write.label);
    // A label that cleans to "" removes the entry. erase answers 0 when there was none, so
    // removing a missing label counts nothing.
    if (text.empty()) {
      counts.removed += labels.erase(*ref);
      continue;
    }
    // A missing time means now, and the time is held within 0..nowMs. With nowMs 1000, an edit at
    // 5000 is kept as 1000 and one at -3 as 0.
    const int64_t edited = std::clamp<int64_t>(write.editedMs.value_or(nowMs), 0, nowMs);
    labels[*ref] = Label{std::move(text), edited};
    ++counts.stored;
  }
  return counts;
}

std::string writeContact(LabelBook& book, const std::string& address, std::string_view name, int64_t nowMs) {
  std::string kept = engine::cleanDisplayText(name, kMaxContactNameCharacters);
  if (kept.empty()) {
    book.contacts.erase(address);
  } else {
    book.contacts[address] = Label{kept, nowMs};
  }
  return kept;
}

json labelBookToJson(const LabelBook& book) {
  return {{"tx", labelsToJson(book.transactions)},
          {"addr", labelsToJson(book.addresses)},
          {"contacts", labelsToJson(book.contacts)}};
}

std::optional<LabelBook> labelBookFromJson(const json& value) {
  if (!value.is_object() || !value.contains("tx") || !value.contains("addr")) return std::nullopt;
  LabelBook book;
  if (!labelsFromJson(value["tx"], book.transactions) || !labelsFromJson(value["addr"], book.addresses)) {
    return std::nullopt;
  }
  // "contacts" is optional so that older records still open; without it the contacts map stays
  // empty.
  if (value.contains("contacts") && !labelsFromJson(value["contacts"], book.contacts)) return std::nullopt;
  return book;
}

}  // namespace tavro::labels
