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

constexpr char kLabelsKeptAside[] =
    "The earlier labels could not be read. They were kept unchanged, and new labels start from here.";

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

json labelsJson(const labels::LabelBook& book) {
  json list = json::array();
  for (labels::LabelType type : {labels::LabelType::Transaction, labels::LabelType::Address}) {
    const auto& entries = type == labels::LabelType::Transaction ? book.transactions : book.addresses;
    for (const auto& [ref, label] : entries) {
      list.push_back(
          {{"type", labels::labelTypeName(type)}, {"ref", ref}, {"label", label.text}, {"edited", label.editedMs}});
    }
  }
  return list;
}

// The text without the blanks and line breaks a copy picks up around it.
std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

json noticeJson(bool setAside) { return setAside ? json(kLabelsKeptAside) : json(nullptr); }

// The "edited" member: absent or null is none; a number is rounded down.
std::optional<int64_t> editedArgument(const json& entry) {
  if (!entry.contains("edited") || entry["edited"].is_null()) return std::nullopt;
  const double edited = commandMember(entry, "edited", json::value_t::number_float, "a number").get<double>();
  if (!std::isfinite(edited)) {
    throw engine::EngineError(engine::ErrorKind::InvalidInput, "argument 'edited' must be a number");
  }
  return static_cast<int64_t>(std::clamp(std::floor(edited), 0.0, 9e15));
}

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
  commands["engine.labels"] = [](WalletEngine& engine, const json&) -> Awaitable {
    const engine::ChatKey& key = engine.chatKey();
    chat::KeyValueChatRecordStore records(engine.store());
    labels::StoredLabels stored = labels::loadLabels(records, key.address, key.privateKeyHex.view());
    co_return json{{"labels", labelsJson(stored.book)}, {"notice", noticeJson(stored.setAside)}};
  };
  commands["engine.putLabels"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    const std::vector<labels::LabelWrite> writes = writesArgument(args);
    const engine::ChatKey& key = engine.chatKey();
    chat::KeyValueChatRecordStore records(engine.store());
    labels::StoredLabels stored = labels::loadLabels(records, key.address, key.privateKeyHex.view());
    const labels::LabelWriteCounts counts = labels::writeLabels(
        stored.book, writes, [&engine](const std::string& address) { return engine.isOwnAddress(address); }, nowMs());
    if (counts.stored + counts.removed > 0) {
      labels::saveLabels(records, key.address, key.privateKeyHex.view(), stored.book);
    }
    co_return json{{"stored", counts.stored},
                   {"removed", counts.removed},
                   {"notThisWallet", counts.notThisWallet},
                   {"invalid", counts.invalid},
                   {"notice", noticeJson(stored.setAside)}};
  };
  commands["engine.contacts"] = [](WalletEngine& engine, const json&) -> Awaitable {
    const engine::ChatKey& key = engine.chatKey();
    chat::KeyValueChatRecordStore records(engine.store());
    labels::StoredLabels stored = labels::loadLabels(records, key.address, key.privateKeyHex.view());
    json list = json::array();
    for (const auto& [address, name] : stored.book.contacts) {
      list.push_back({{"address", address}, {"name", name.text}});
    }
    co_return json{{"contacts", list}, {"notice", noticeJson(stored.setAside)}};
  };
  commands["engine.putContact"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    const std::string address = trimmed(stringArgument(args, "address"));
    const std::string& name = stringArgument(args, "name");
    if (!engine.validateAddress(address)) throw engine::EngineError(engine::kInvalidDestination);
    const engine::ChatKey& key = engine.chatKey();
    chat::KeyValueChatRecordStore records(engine.store());
    labels::StoredLabels stored = labels::loadLabels(records, key.address, key.privateKeyHex.view());
    const std::string kept = labels::writeContact(stored.book, address, name, nowMs());
    labels::saveLabels(records, key.address, key.privateKeyHex.view(), stored.book);
    co_return json{{"address", address}, {"name", kept}, {"notice", noticeJson(stored.setAside)}};
  };
}

}  // namespace tavro::host
