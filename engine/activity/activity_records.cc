/*
 * Converts the stored activity list between JSON and ActivityEntry values, applies the list rules
 * (add, confirm, drop, mark, filter by address), and turns an explorer answer into received
 * entries. Reading is lenient: a member is taken only when its JSON type fits, and bad amounts or
 * timestamps become 0 instead of failing the read. Writing stores amounts as decimal text, which
 * storedAmount reads back exactly, and writes optional members only when set.
 */
#include "engine/activity/activity_records.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/services/http_client.h"
#include "sdk/amount.h"

namespace tavro::engine {
namespace {

using nlohmann::json;

std::string textMember(const json& record, const char* name) {
  auto it = record.find(name);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A stored amount: decimal text (the written form) or a plain number.
sdk::Tavi storedAmount(const json& record) {
  auto it = record.find("amountTavi");
  if (it == record.end()) return 0;
  // Text is the form activityToJson writes; text that parseDecimalU64 rejects reads as 0.
  if (it->is_string()) return sdk::parseDecimalU64(it->get_ref<const std::string&>()).value_or(0);
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  // Negative integers clamp to 0, so -5 reads as 0.
  if (it->is_number_integer()) return std::max<int64_t>(it->get<int64_t>(), 0);
  if (it->is_number_float() && std::isfinite(it->get<double>()) && it->get<double>() > 0) {
    // Floats truncate toward zero and are capped at 1.8e19, just under 2^64 (about 1.845e19), so
    // the cast stays in range.
    return static_cast<sdk::Tavi>(std::min(it->get<double>(), 1.8e19));
  }
  return 0;
}

int64_t storedTimestamp(const json& record) {
  auto it = record.find("timestamp");
  if (it == record.end() || !it->is_number()) return 0;
  if (it->is_number_float()) {
    double value = it->get<double>();
    // Non-finite floats, and those beyond ±9e18 (near the int64 limit of about ±9.22e18), read as
    // 0. Others truncate, so 1699999999999.9 becomes 1699999999999.
    return std::isfinite(value) && std::abs(value) < 9e18 ? static_cast<int64_t>(value) : 0;
  }
  // Unsigned values above INT64_MAX are capped at it rather than wrapping negative.
  if (it->is_number_unsigned()) return static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), INT64_MAX));
  return it->get<int64_t>();
}

// A JSON number rounded to the nearest non-negative integer (halves up),
// or nothing when the value is not a number.
std::optional<uint64_t> roundedNumber(const json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer()) return static_cast<uint64_t>(std::max<int64_t>(value.get<int64_t>(), 0));
  if (!value.is_number_float()) return std::nullopt;
  // Halves round up: 2.5 gives 3 and 2.4 gives 2. For -0.5, floor(0) is 0, which the next line
  // returns as 0.
  double number = std::floor(value.get<double>() + 0.5);
  if (!(number > 0)) return 0;  // also NaN
  // 2^64 and above saturate, because casting them to uint64_t would be out of range.
  if (number >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(number);
}

}  // namespace

std::vector<ActivityEntry> activityFromJson(const json& stored) {
  std::vector<ActivityEntry> entries;
  if (!stored.is_array()) return entries;
  entries.reserve(stored.size());
  for (const json& record : stored) {
    // A non-object element is skipped alone, so one bad record does not empty the whole list.
    if (!record.is_object()) continue;
    ActivityEntry entry;
    entry.id = textMember(record, "id");
    entry.type = textMember(record, "type");
    entry.direction = textMember(record, "direction");
    entry.amountTavi = storedAmount(record);
    entry.timestamp = storedTimestamp(record);
    if (auto it = record.find("fromAddress"); it != record.end() && it->is_string()) entry.fromAddress = it->get<std::string>();
    if (auto it = record.find("unconfirmed"); it != record.end() && it->is_boolean()) entry.unconfirmed = it->get<bool>();
    if (auto it = record.find("notConfirmed"); it != record.end() && it->is_boolean()) {
      entry.notConfirmed = it->get<bool>();
    }
    if (auto it = record.find("spends"); it != record.end() && it->is_array()) {
      for (const json& spend : *it) {
        // Non-string spend items are dropped one by one; the rest keep their order.
        if (spend.is_string()) entry.spends.push_back(spend.get<std::string>());
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

json activityToJson(const std::vector<ActivityEntry>& entries) {
  json list = json::array();
  for (const ActivityEntry& entry : entries) {
    json record = {{"id", entry.id},
                   {"type", entry.type},
                   {"direction", entry.direction},
                   {"amountTavi", std::to_string(entry.amountTavi)},
                   {"timestamp", entry.timestamp}};
    // Unset optional members are left out, so a plain entry's record holds only the five base
    // members.
    if (entry.fromAddress) record["fromAddress"] = *entry.fromAddress;
    if (entry.unconfirmed) record["unconfirmed"] = true;
    if (entry.notConfirmed) record["notConfirmed"] = true;
    if (!entry.spends.empty()) record["spends"] = entry.spends;
    list.push_back(std::move(record));
  }
  return list;
}

bool addActivity(std::vector<ActivityEntry>& list, const ActivityEntry& entry) {
  if (entry.id.empty()) return false;
  // A duplicate id leaves the list untouched: the first record of an id wins even when the new one
  // differs.
  if (std::any_of(list.begin(), list.end(), [&](const ActivityEntry& e) { return e.id == entry.id; })) return false;
  list.insert(list.begin(), entry);
  if (list.size() > kMaxActivityEntries) list.resize(kMaxActivityEntries);
  // Entries from index kEntriesKeepingSpends on lose their spends. After an insert, the entry
  // pushed from index 39 to 40 drops its spends.
  for (size_t i = kEntriesKeepingSpends; i < list.size(); ++i) list[i].spends.clear();
  return true;
}

bool confirmActivity(std::vector<ActivityEntry>& list, const std::string& id) {
  // Only an unconfirmed entry matches, so confirming an id a second time returns false and causes
  // no write.
  auto entry = std::find_if(list.begin(), list.end(), [&](const ActivityEntry& e) { return e.id == id && e.unconfirmed; });
  if (entry == list.end()) return false;
  entry->unconfirmed = false;
  return true;
}

bool dropUnconfirmedActivity(std::vector<ActivityEntry>& list, const std::string& id) {
  // Removes every unconfirmed entry with this id; a confirmed entry with the same id stays.
  return std::erase_if(list, [&](const ActivityEntry& e) { return e.id == id && e.unconfirmed; }) > 0;
}

bool markNotConfirmed(std::vector<ActivityEntry>& list, const std::string& id, bool notConfirmed) {
  auto entry = std::find_if(list.begin(), list.end(), [&](const ActivityEntry& e) { return e.id == id; });
  // Returning false when the flag already holds the value lets the caller skip the write.
  if (entry == list.end() || entry->notConfirmed == notConfirmed) return false;
  entry->notConfirmed = notConfirmed;
  return true;
}

std::vector<ActivityEntry> historyOf(const std::vector<ActivityEntry>& list, const std::optional<std::string>& address,
                                     size_t limit) {
  std::vector<ActivityEntry> kept;
  for (const ActivityEntry& entry : list) {
    // The optionals are compared whole, so entries without a fromAddress are left out whenever an
    // address is given.
    if (!address || entry.fromAddress == address) kept.push_back(entry);
  }
  // The sort is stable, so entries with equal timestamps keep their stored order.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const ActivityEntry& a, const ActivityEntry& b) { return a.timestamp > b.timestamp; });
  if (kept.size() > limit) kept.resize(limit);
  return kept;
}

std::string addressHistoryPath(std::string_view address, size_t limit) {
  // The clamp turns a limit of 0 into 1 and a limit of 500 into 100.
  return "/api/v1/addresses/" + percentEncodePathSegment(address) +
         "?limit=" + std::to_string(std::clamp<size_t>(limit, 1, 100));
}

std::vector<ReceivedEntry> receivedFromExplorer(const json& answer) {
  std::vector<ReceivedEntry> received;
  if (!answer.is_object()) return received;
  auto transactions = answer.find("transactions");
  if (transactions == answer.end() || !transactions->is_array()) return received;
  for (const json& tx : *transactions) {
    if (!tx.is_object()) continue;
    auto id = tx.find("tx_id");
    auto amount = tx.find("amount_tavi");
    if (id == tx.end() || !id->is_string() || amount == tx.end() || !amount->is_number()) continue;
    // Transactions with is_spend true are skipped; a missing or non-boolean is_spend counts as
    // incoming.
    if (auto spend = tx.find("is_spend"); spend != tx.end() && spend->is_boolean() && spend->get<bool>()) continue;
    // get<double> lets integer and float amounts alike through; 0, negatives and NaN are skipped.
    if (!(amount->get<double>() > 0)) continue;
    ReceivedEntry entry;
    entry.txid = id->get<std::string>();
    entry.amountTavi = roundedNumber(*amount).value_or(0);
    // A missing or non-numeric DAA score reads as 0, which sorts the entry last below.
    if (auto daa = tx.find("daa_score"); daa != tx.end()) entry.daaScore = roundedNumber(*daa).value_or(0);
    if (auto coinbase = tx.find("is_coinbase"); coinbase != tx.end() && coinbase->is_boolean()) {
      entry.isCoinbase = coinbase->get<bool>();
    }
    received.push_back(std::move(entry));
  }
  // The sort is stable, so entries with equal DAA scores keep the explorer's order.
  std::stable_sort(received.begin(), received.end(),
                   [](const ReceivedEntry& a, const ReceivedEntry& b) { return a.daaScore > b.daaScore; });
  return received;
}

}  // namespace tavro::engine
