// Engine commands of the labels on transactions and addresses and of the
// contacts: the open wallet's book, read and written whole under its sealed
// record.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "chat/chat_store.h"
#include "engine/wallet_engine.h"
#include "host/core/engine_command_args.h"
#include "labels/label_store.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;
using Awaitable = boost::asio::awaitable<json>;

// Milliseconds since the system clock's epoch; the label book's writes are stamped in this form.
int64_t millisecondsOf(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// The text without the blanks and line breaks a copy picks up around it.
std::string trimmed(std::string_view text) {
  // All-blank text gives an empty string. Otherwise the slice runs from the first to the last
  // non-blank character, so "  ab \n" gives "ab".
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The "edited" member: absent or null is none; a number is rounded down.
std::optional<int64_t> editedArgument(const json& entry) {
  if (!entry.contains("edited") || entry["edited"].is_null()) return std::nullopt;
  const double edited = commandMember(entry, "edited", json::value_t::number_float, "a number").get<double>();
  // Infinities and NaN pass the type check, so they are refused here. A finite value is floored
  // and clamped to 0..9e15 before the cast, so -5.5 becomes 0 and 1700.9 becomes 1700.
  if (!std::isfinite(edited)) {
    throw engine::EngineError(engine::ErrorKind::InvalidInput, "argument 'edited' must be a number");
  }
  return static_cast<int64_t>(std::clamp(std::floor(edited), 0.0, 9e15));
}

// Each entry must be an object with string type, ref and label and an optional edited. One bad
// entry fails the whole call before the book is loaded.
std::vector<labels::LabelWrite> writesArgument(const json& args) {
  const json& list = commandMember(args, "labels", json::value_t::array, "a list");
  std::vector<labels::LabelWrite> writes;
  writes.reserve(list.size());
  for (const json& entry : list) {
    if (!entry.is_object()) {
      throw engine::EngineError(engine::ErrorKind::InvalidInput, "argument 'labels' must be a list of objects");
    }
    writes.push_back({stringArgument(entry, "type"), stringArgument(entry, "ref"), stringArgument(entry, "label"),
                      editedArgument(entry)});
  }
  return writes;
}

}  // namespace

void addLabelsCommands(EngineCommandTable& commands) {
  commands["engine.labels"] = [](CommandContext& context, const json&) -> Awaitable {
    // Every label and contact command reloads the whole book from the engine's store under the
    // chat key's address and private key; nothing is kept between calls.
    const engine::ChatKey& key = context.engine.chatKey();
    chat::KeyValueChatRecordStore records(context.engine.store());
    labels::StoredLabels stored = labels::loadLabels(records, key.address, key.privateKeyHex.view());
    co_return labelsWire(stored.book, stored.setAside);
  };
  commands["engine.putLabels"] = [](CommandContext& context, const json& args) -> Awaitable {
    const std::vector<labels::LabelWrite> writes = writesArgument(args);
    WalletEngine& engine = context.engine;
    const engine::ChatKey& key = engine.chatKey();
    chat::KeyValueChatRecordStore records(engine.store());
    labels::StoredLabels stored = labels::loadLabels(records, key.address, key.privateKeyHex.view());
    // writeLabels changes the in-memory book. It decides which addresses are the wallet's own
    // through engine.isOwnAddress and stamps writes with the context's current time.
    const labels::LabelWriteCounts counts = labels::writeLabels(
        stored.book, writes, [&engine](const std::string& address) { return engine.isOwnAddress(address); },
        millisecondsOf(context.now()));
    // The book is saved only when something was stored or removed, so writes that change nothing
    // leave the sealed record untouched.
    if (counts.stored + counts.removed > 0) {
      labels::saveLabels(records, key.address, key.privateKeyHex.view(), stored.book);
    }
    co_return toWire(counts, stored.setAside);
  };
  commands["engine.contacts"] = [](CommandContext& context, const json&) -> Awaitable {
    const engine::ChatKey& key = context.engine.chatKey();
    chat::KeyValueChatRecordStore records(context.engine.store());
    labels::StoredLabels stored = labels::loadLabels(records, key.address, key.privateKeyHex.view());
    co_return contactsWire(stored.book, stored.setAside);
  };
  commands["engine.putContact"] = [](CommandContext& context, const json& args) -> Awaitable {
    // The address is trimmed before validation, so a pasted address with a trailing newline still
    // passes; the name is taken as given.
    const std::string address = trimmed(stringArgument(args, "address"));
    const std::string& name = stringArgument(args, "name");
    // An invalid address throws kInvalidDestination before anything is loaded.
    if (!context.engine.validateAddress(address)) throw engine::EngineError(engine::kInvalidDestination);
    const engine::ChatKey& key = context.engine.chatKey();
    chat::KeyValueChatRecordStore records(context.engine.store());
    labels::StoredLabels stored = labels::loadLabels(records, key.address, key.privateKeyHex.view());
    const std::string kept = labels::writeContact(stored.book, address, name, millisecondsOf(context.now()));
    // Unlike putLabels, putContact saves the book on every call that gets this far. The answer
    // carries the trimmed address and the name writeContact returned.
    labels::saveLabels(records, key.address, key.privateKeyHex.view(), stored.book);
    co_return contactWire(address, kept, stored.setAside);
  };
}

}  // namespace tavro::host
