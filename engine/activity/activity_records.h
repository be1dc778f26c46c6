// The wallet's activity: outgoing transactions recorded locally, and
// incoming transfers as the explorer reports them. Pure list rules; the
// engine does the storing and the reading.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/types.h"

namespace tavro::engine {

inline constexpr char kActivityKey[] = "tavro.wallet.activity.v1";
inline constexpr char kLegacyReceivedKey[] = "tavro.wallet.received.v1";
inline constexpr size_t kMaxActivityEntries = 200;
// The newest entries keep the coins they spent, so that a reorganisation
// can still be told apart from a lost conflict (send_standing.h).
inline constexpr size_t kEntriesKeepingSpends = 40;

// One outgoing transaction the engine submitted.
struct ActivityEntry {
  std::string id;           // transaction id the node returned
  std::string type;         // "outgoing" or "consolidate"
  std::string direction;    // "out" or "other"
  sdk::Tavi amountTavi = 0;
  int64_t timestamp = 0;    // ms since the epoch at submission
  std::optional<std::string> fromAddress;  // active receive address then
  // Sent, but the node's answer has not been read yet (or was lost): the
  // entry stays until the node says whether it has the transaction.
  bool unconfirmed = false;
  // Accepted once, but the node's chain holds it no longer and another
  // spend of its coins was accepted instead: nothing of it was paid.
  bool notConfirmed = false;
  // outpointKey of every coin it spent; kept on the newest entries only.
  std::vector<std::string> spends;
  bool operator==(const ActivityEntry&) const = default;
};

// One incoming transfer.
struct ReceivedEntry {
  std::string txid;
  sdk::Tavi amountTavi = 0;
  sdk::DaaScore daaScore = 0;
  std::optional<bool> isCoinbase;
  bool operator==(const ReceivedEntry&) const = default;
};

// The stored list (a JSON array, newest first) as entries; anything that is
// not an array reads as empty, an unreadable amount as 0.
std::vector<ActivityEntry> activityFromJson(const nlohmann::json& stored);
// The stored form: amounts as decimal text, fromAddress absent when none,
// "unconfirmed" and "notConfirmed" written only when true, "spends" only
// when not empty.
nlohmann::json activityToJson(const std::vector<ActivityEntry>& entries);

// Puts `entry` first and keeps the newest 200, the newest
// kEntriesKeepingSpends with their spends; false (list untouched) when its
// id is empty or already listed.
bool addActivity(std::vector<ActivityEntry>& list, const ActivityEntry& entry);

// Marks the entry `id` as accepted by the node; false when none is
// unconfirmed.
bool confirmActivity(std::vector<ActivityEntry>& list, const std::string& id);
// Drops the unconfirmed entry `id` (the node does not have it); false when
// there is none.
bool dropUnconfirmedActivity(std::vector<ActivityEntry>& list, const std::string& id);
// Sets whether the entry `id` lost to a conflicting spend; false when there
// is no such entry or it already says so.
bool markNotConfirmed(std::vector<ActivityEntry>& list, const std::string& id, bool notConfirmed);

// The entries of `address` (all when none), newest first by timestamp
// (stable), at most `limit`.
std::vector<ActivityEntry> historyOf(const std::vector<ActivityEntry>& list,
                                     const std::optional<std::string>& address, size_t limit);

// The explorer path of an address's transactions; the address is
// percent-encoded and the limit clamped to 1..100.
std::string addressHistoryPath(std::string_view address, size_t limit);

// Incoming transfers of an explorer answer: `transactions` entries with a
// text tx_id, a numeric amount_tavi above 0 and is_spend not true; amounts
// and DAA scores rounded; highest DAA score first (stable).
std::vector<ReceivedEntry> receivedFromExplorer(const nlohmann::json& answer);

}  // namespace tavro::engine
