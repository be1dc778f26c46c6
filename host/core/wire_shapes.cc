/*
 * Maps engine, chat and label results to the JSON objects the page reads. Each toWire overload
 * builds one object. optionalText and the inline ternaries turn absent values into JSON null, and
 * 64-bit amounts go through std::to_string. listWire chooses the overload by element type, so
 * lists reuse the single-item shapes. The label and contact replies all carry the same notice
 * field.
 */
#include "host/core/wire_shapes.h"

#include "chat/chat_session.h"

namespace tavro::host {

using nlohmann::json;

namespace {

constexpr char kLabelsKeptAside[] =
    "The earlier labels could not be read. They were kept unchanged, and new labels start from here.";

// The notice is null unless the earlier record was set aside; in that case the page gets the fixed
// sentence above.
json noticeJson(bool setAside) { return setAside ? json(kLabelsKeptAside) : json(nullptr); }

}  // namespace

// An empty optional becomes JSON null rather than an empty string, so the page can tell the two
// apart.
json optionalText(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

json toWire(const engine::EngineStatus& status) {
  return {{"initialized", status.initialized},
          {"addressPrefix", optionalText(status.addressPrefix)},
          {"conn", engine::toString(status.conn)},
          {"synced", status.synced}};
}

json toWire(const engine::WalletSummary& summary) {
  return {{"accountId", summary.accountId},
          {"prvKeyDataId", optionalText(summary.prvKeyDataId)},
          {"alias", summary.alias},
          {"receiveAddress", optionalText(summary.receiveAddress)},
          {"hasSeed", summary.hasSeed},
          {"balanceTavi", summary.balanceTavi ? json(std::to_string(*summary.balanceTavi)) : json(nullptr)}};
}

json toWire(const std::optional<engine::MarketTicker>& ticker) {
  // No ticker gives a bare JSON null, not an object with null members.
  if (!ticker) return nullptr;
  return {{"lastPrice", ticker->lastPrice},
          {"priceInt", std::to_string(ticker->priceInt)},
          {"priceScale", ticker->priceScale},
          {"changePercent", ticker->changePercent}};
}

json toWire(const engine::ConsolidateRun& run) {
  return {{"running", run.running},
          {"round", run.round},
          {"roundsEstimate", run.roundsEstimate},
          {"startCount", run.startCount},
          {"remaining", run.remaining},
          {"txsSubmitted", run.txsSubmitted},
          {"txsFailed", run.txsFailed},
          {"txids", run.txids},
          {"feePaidTavi", std::to_string(run.feePaidTavi)},
          {"startedAt", run.startedAt},
          {"lastError", optionalText(run.lastError)},
          {"stopRequested", run.stopRequested},
          {"phase", run.phase}};
}

json toWire(const engine::FeeEstimate& estimate) {
  return {{"feeTavi", std::to_string(estimate.feeTavi)}, {"totalTavi", std::to_string(estimate.totalTavi)}};
}

json toWire(const engine::ConsolidateCost& cost) {
  return {{"utxoCount", cost.utxoCount},
          {"txCount", cost.txCount},
          {"rounds", cost.rounds},
          {"runs", cost.runs},
          {"txsPerRun", cost.txsPerRun},
          {"feeTavi", std::to_string(cost.feeTavi)}};
}

json toWire(const engine::UtxoStats& stats) {
  return {{"count", stats.count}, {"totalTavi", std::to_string(stats.totalTavi)}};
}

json toWire(const engine::AddressBalance& entry) {
  return {{"address", entry.address},
          {"balanceTavi", std::to_string(entry.balanceTavi)},
          {"kind", entry.kind},
          {"isActive", entry.isActive}};
}

json toWire(const engine::InferenceSubmission& submission) {
  return {{"txId", submission.txId},
          {"rewardTavi", std::to_string(submission.rewardTavi)},
          {"feeTavi", std::to_string(submission.feeTavi)},
          {"requestHashHex", submission.requestHashHex},
          {"cursorHash", submission.cursorHash}};
}

json toWire(const engine::InferencePoll& poll) {
  // A finished poll nests its result as {cidV0, url}. An unfinished one keeps the key with null,
  // and cursorHash is sent either way.
  json result = poll.result ? json{{"cidV0", poll.result->cidV0}, {"url", poll.result->url}} : json(nullptr);
  return {{"result", std::move(result)}, {"cursorHash", poll.cursorHash}};
}

json toWire(const engine::ChatKey& key) { return {{"owner", key.owner}, {"address", key.address}}; }

json toWire(const engine::EscrowDelegation& delegation) {
  return {{"cert", delegation.cert}, {"address", delegation.address}};
}

json toWire(const chat::ChatSent& sent) { return {{"txId", sent.txId}, {"conversationId", sent.conversationId}}; }

json toWire(const engine::ActivityEntry& entry) {
  return {{"id", entry.id},
          {"type", entry.type},
          {"direction", entry.direction},
          {"amountTavi", std::to_string(entry.amountTavi)},
          {"timestamp", entry.timestamp},
          {"fromAddress", optionalText(entry.fromAddress)},
          {"unconfirmed", entry.unconfirmed},
          {"notConfirmed", entry.notConfirmed}};
}

json toWire(const engine::ReceivedEntry& entry) {
  return {{"txid", entry.txid},
          {"amountTavi", std::to_string(entry.amountTavi)},
          {"daaScore", std::to_string(entry.daaScore)},
          {"isCoinbase", entry.isCoinbase ? json(*entry.isCoinbase) : json(nullptr)}};
}

json toWire(const engine::TransactionTime& time) {
  // Without a block the object still has all four keys, null except txid, so the page sees one
  // shape either way.
  if (!time.block) return {{"txid", time.txid}, {"blockHash", nullptr}, {"timeMs", nullptr}, {"daaScore", nullptr}};
  return {{"txid", time.txid},
          {"blockHash", time.block->blockHash},
          {"timeMs", time.block->timeMs},
          {"daaScore", std::to_string(time.block->daaScore)}};
}

json toWire(const engine::OverviewLists& lists) {
  // The sent and received lists go through listWire, which applies to each entry the toWire
  // overload of its element type.
  return {{"revision", lists.revision}, {"sent", listWire(lists.sent)}, {"received", listWire(lists.received)}};
}

json overviewStateWire(const engine::OverviewLists& lists) {
  return {{"revision", lists.revision},
          {"loading", lists.loading},
          {"loadedOnce", lists.loadedOnce},
          {"error", optionalText(lists.error)}};
}

json toWire(const engine::SavedSettings& saved) {
  return {{"autoLockMinutes", saved.autoLockMinutes}, {"nodeChanged", saved.nodeChanged}};
}

json labelsWire(const labels::LabelBook& book, bool setAside) {
  json list = json::array();
  // Transaction labels come first, then address labels, each in the book's own iteration order, in
  // one flat list tagged by type name.
  for (labels::LabelType type : {labels::LabelType::Transaction, labels::LabelType::Address}) {
    const auto& entries = type == labels::LabelType::Transaction ? book.transactions : book.addresses;
    for (const auto& [ref, label] : entries) {
      list.push_back(
          {{"type", labels::labelTypeName(type)}, {"ref", ref}, {"label", label.text}, {"edited", label.editedMs}});
    }
  }
  return {{"labels", std::move(list)}, {"notice", noticeJson(setAside)}};
}

json toWire(const labels::LabelWriteCounts& counts, bool setAside) {
  return {{"stored", counts.stored},
          {"removed", counts.removed},
          {"notThisWallet", counts.notThisWallet},
          {"invalid", counts.invalid},
          {"notice", noticeJson(setAside)}};
}

json contactsWire(const labels::LabelBook& book, bool setAside) {
  json list = json::array();
  // Each contact pairs the map key, as address, with the stored name's text.
  for (const auto& [address, name] : book.contacts) list.push_back({{"address", address}, {"name", name.text}});
  return {{"contacts", std::move(list)}, {"notice", noticeJson(setAside)}};
}

json contactWire(const std::string& address, const std::string& name, bool setAside) {
  // Echoes back the address and name it is given, not values read from a book.
  return {{"address", address}, {"name", name}, {"notice", noticeJson(setAside)}};
}

}  // namespace tavro::host
