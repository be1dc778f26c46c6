/*
 * Keeps the lost-submission record as one JSON object keyed by account id. Pure functions parse
 * one account's entries and add or drop a single entry; LostSubmissionRecord applies them to the
 * KeyValueStore, and every write is a read-modify-write of the whole record in update. Text that
 * does not parse is moved aside and then treated as empty, while a store that cannot be read at
 * all yields nothing for load.
 */
#include "engine/spend/lost_submission_record.h"

#include "engine/support/engine_error.h"
#include "engine/support/messages.h"
#include "sdk/error.h"

namespace tavro::engine {
namespace {

using nlohmann::json;

LostSubmission entryFromJson(const json& entry, const std::string& accountId) {
  LostSubmission lost;
  lost.id = entry.at("id").get<std::string>();
  lost.signedTx = sdk::Transaction::fromObject(entry.at("transaction"));
  // An entry whose transaction's id differs from its stored id is refused, and with it the whole
  // account's read.
  if (sdk::transactionIdHex(lost.signedTx) != lost.id) throw Error("stored transaction does not match its id");
  lost.inputAddresses = entry.at("inputAddresses").get<std::vector<std::string>>();
  lost.accountId = accountId;
  if (entry.contains("runStartedAt")) lost.runStartedAt = entry.at("runStartedAt").get<int64_t>();
  return lost;
}

json entryToJson(const LostSubmission& lost) {
  json entry{{"id", lost.id}, {"transaction", lost.signedTx.toObject()}, {"inputAddresses", lost.inputAddresses}};
  if (lost.runStartedAt) entry["runStartedAt"] = *lost.runStartedAt;
  return entry;
}

}  // namespace

LostSubmissions lostSubmissionsFromJson(const json& stored, const std::string& accountId) {
  if (!stored.is_object()) throw Error("stored lost submissions are not an object");
  LostSubmissions lost;
  auto list = stored.find(accountId);
  if (list == stored.end()) return lost;
  if (!list->is_array()) throw Error("stored lost submissions of an account are not a list");
  try {
    for (const json& entry : *list) {
      LostSubmission one = entryFromJson(entry, accountId);
      std::string id = one.id;
      // The id is copied before `one` is moved, since the order in which the two arguments are
      // evaluated is unspecified; a repeated id keeps the later entry.
      lost.insert_or_assign(std::move(id), std::move(one));
    }
  } catch (const json::exception& damaged) {
    throw Error(std::string("stored lost submission unreadable: ") + damaged.what());
  }
  return lost;
}

json withLostSubmission(json stored, const LostSubmission& lost) {
  json& list = stored[lost.accountId];
  // operator[] creates a missing account as null; that, or any other non-list value, is replaced
  // by an empty list.
  if (!list.is_array()) list = json::array();
  for (auto entry = list.begin(); entry != list.end(); ++entry) {
    if (entry->is_object() && entry->value("id", "") == lost.id) {
      *entry = entryToJson(lost);
      return stored;
    }
  }
  list.push_back(entryToJson(lost));
  return stored;
}

json withoutLostSubmission(json stored, const std::string& accountId, const std::string& id) {
  auto list = stored.find(accountId);
  if (list == stored.end() || !list->is_array()) return stored;
  json kept = json::array();
  for (const json& entry : *list) {
    if (!(entry.is_object() && entry.value("id", "") == id)) kept.push_back(entry);
  }
  // Dropping an emptied account lets update remove the stored key altogether once no account has
  // entries left.
  if (kept.empty()) {
    stored.erase(accountId);
  } else {
    *list = std::move(kept);
  }
  return stored;
}

LostSubmissions LostSubmissionRecord::load(const std::string& accountId) {
  std::optional<std::string> text;
  try {
    text = store_.get(kLostSubmissionsKey);
  } catch (const std::exception&) {
    // The stored text is left as it is here: only a record that was read and failed to parse is
    // moved aside.
    log_("[wallet] could not read the stored lost submissions");
    return {};
  }
  if (!text) return {};
  try {
    return lostSubmissionsFromJson(json::parse(*text), accountId);
  } catch (const std::exception&) {
    setAside();
    return {};
  }
}

void LostSubmissionRecord::add(const LostSubmission& lost) {
  if (!update(lost.accountId, [&](json stored) { return withLostSubmission(std::move(stored), lost); })) {
    throw EngineError(kStorageWriteFailed);
  }
}

void LostSubmissionRecord::remove(const std::string& accountId, const std::string& id) {
  update(accountId, [&](json stored) { return withoutLostSubmission(std::move(stored), accountId, id); });
}

bool LostSubmissionRecord::update(const std::string& accountId, const std::function<json(json)>& change) {
  try {
    std::optional<std::string> text = store_.get(kLostSubmissionsKey);
    // Parsing with exceptions off yields a discarded value for bad text, which is not an object,
    // so it too goes aside and the change starts from an empty object.
    json stored = text ? json::parse(*text, nullptr, false) : json::object();
    if (!stored.is_object()) {
      setAside();
      stored = json::object();
    }
    json changed = change(std::move(stored));
    if (changed.empty()) {
      store_.remove(kLostSubmissionsKey);
    } else {
      store_.set(kLostSubmissionsKey, changed.dump());
    }
    return true;
  } catch (const std::exception&) {
    log_("[wallet] could not store the lost submissions of account " + accountId);
    return false;
  }
}

void LostSubmissionRecord::setAside() {
  try {
    std::optional<std::string> aside = store_.setAside(kLostSubmissionsKey);
    if (aside) log_("[wallet] the stored record of lost submissions could not be read; kept as " + *aside);
  } catch (const std::exception&) {
    // The unreadable text then stays under the key until update's next write replaces it with the
    // change applied to an empty object.
    log_("[wallet] the stored record of lost submissions could not be read nor kept aside; left in place");
  }
}

}  // namespace tavro::engine
