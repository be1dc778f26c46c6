// The JSON shapes of the engine channel's results and of the state snapshot:
// one function per wire type of ui/src/bridge/wire-schema.json, so each shape
// is written once and the golden tests can map a sample without a node.
// Amounts and DAA scores become decimal text. The engine's own shapes of the
// node reports and web-service reads are engine::toJson (node/diagnosis.h,
// services/web_services.h, node/node_settings.h).
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "engine/wallet_engine.h"
#include "labels/label_book.h"

namespace tavro::chat {
struct ChatSent;
}

namespace tavro::host {

nlohmann::json optionalText(const std::optional<std::string>& text);

// EngineStatus, WalletSummary, MarketTicker (null when none), ConsolidateRun.
nlohmann::json toWire(const engine::EngineStatus& status);
nlohmann::json toWire(const engine::WalletSummary& summary);
nlohmann::json toWire(const std::optional<engine::MarketTicker>& ticker);
nlohmann::json toWire(const engine::ConsolidateRun& run);

// Results of sending, consolidating, coins and receive addresses.
nlohmann::json toWire(const engine::FeeEstimate& estimate);
nlohmann::json toWire(const engine::ConsolidateCost& cost);
nlohmann::json toWire(const engine::UtxoStats& stats);
nlohmann::json toWire(const engine::AddressBalance& entry);

// Results of inference and the chat identity (never its private key).
nlohmann::json toWire(const engine::InferenceSubmission& submission);
nlohmann::json toWire(const engine::InferencePoll& poll);
nlohmann::json toWire(const engine::ChatKey& key);
nlohmann::json toWire(const engine::EscrowDelegation& delegation);
nlohmann::json toWire(const chat::ChatSent& sent);

// Entries of the activity.
nlohmann::json toWire(const engine::ActivityEntry& entry);
nlohmann::json toWire(const engine::ReceivedEntry& entry);
nlohmann::json toWire(const engine::TransactionTime& time);

// The overview's lists (`engine.overviewLists`) and, for the snapshot, only
// their flags: the page reads the lists when `revision` moves.
nlohmann::json toWire(const engine::OverviewLists& lists);
nlohmann::json overviewStateWire(const engine::OverviewLists& lists);

// The result of `engine.saveSettings`.
nlohmann::json toWire(const engine::SavedSettings& saved);

// The labels book: `engine.labels`, `engine.putLabels`, `engine.contacts`
// and `engine.putContact`; `setAside` is whether the earlier record was
// unreadable and kept aside.
nlohmann::json labelsWire(const labels::LabelBook& book, bool setAside);
nlohmann::json toWire(const labels::LabelWriteCounts& counts, bool setAside);
nlohmann::json contactsWire(const labels::LabelBook& book, bool setAside);
nlohmann::json contactWire(const std::string& address, const std::string& name, bool setAside);

// Any list of shapes above.
template <typename T>
nlohmann::json listWire(const std::vector<T>& items) {
  nlohmann::json list = nlohmann::json::array();
  for (const T& item : items) list.push_back(toWire(item));
  return list;
}

}  // namespace tavro::host
