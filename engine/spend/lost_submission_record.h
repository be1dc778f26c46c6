// The stored guard against paying twice: the submissions of each account
// whose answer was lost, kept in the KeyValueStore until the node has told
// whether it has them, so a lock, a restart or another node does not lift
// the refusal of new spends meanwhile.
//
// "tavro.wallet.lostsubmissions.v1" holds one JSON object: account id → list
// of {"id", "transaction" (the signed transaction's plain object),
// "inputAddresses", "runStartedAt" (only for a consolidation's)}. A signed
// transaction is no secret: it is what the node is shown.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/key_value_store.h"
#include "sdk/transaction.h"

namespace tavro::engine {

// A submission whose answer was lost and which the node has not yet been
// able to account for.
struct LostSubmission {
  std::string id;
  sdk::Transaction signedTx;
  std::vector<std::string> inputAddresses;  // where the spent coins were
  std::string accountId;                    // whose spend it is
  std::optional<int64_t> runStartedAt;      // the consolidation run it belongs to
  bool operator==(const LostSubmission&) const = default;
};

inline constexpr char kLostSubmissionsKey[] = "tavro.wallet.lostsubmissions.v1";

using LostSubmissions = std::map<std::string, LostSubmission>;  // by id

// The stored entries of `accountId`; throws tavro::Error when the record
// or any of its entries cannot be read (the caller keeps it aside).
LostSubmissions lostSubmissionsFromJson(const nlohmann::json& stored, const std::string& accountId);
// `stored` (an object) with `lost` added to its account's list, replacing
// an entry of the same id.
nlohmann::json withLostSubmission(nlohmann::json stored, const LostSubmission& lost);
// `stored` (an object) without the entry `id` of `accountId`; the account's
// key goes when its list is empty.
nlohmann::json withoutLostSubmission(nlohmann::json stored, const std::string& accountId, const std::string& id);

class LostSubmissionRecord {
 public:
  using Log = std::function<void(const std::string& line)>;

  // `log` receives a "[wallet]" line when the record cannot be read or
  // written.
  LostSubmissionRecord(KeyValueStore& store, Log log) : store_(store), log_(std::move(log)) {}

  // The stored submissions of `accountId`. A record that cannot be read is
  // moved aside unchanged (to this key + ".unreadable.{ms}") and then counts
  // as empty; a store that cannot be read at all counts as empty.
  LostSubmissions load(const std::string& accountId);
  // Adds or removes one entry, leaving every other as stored (an unreadable
  // record is first kept aside). A failed read or write leaves the stored
  // record as it was: `add` then throws kStorageWriteFailed, since a
  // submission whose guard is not stored must not leave; a failed `remove`
  // is logged (the entry stays, and the next unlock asks the node again).
  void add(const LostSubmission& lost);
  void remove(const std::string& accountId, const std::string& id);

 private:
  // Reads the record, applies `change` and stores the result; false (and a
  // log line) when that failed.
  bool update(const std::string& accountId, const std::function<nlohmann::json(nlohmann::json)>& change);
  // Moves an unreadable record aside (KeyValueStore::setAside).
  void setAside();

  KeyValueStore& store_;
  Log log_;
};

}  // namespace tavro::engine
