/*
 * Wraps the stored activity list in best-effort operations. read() turns any store error into the
 * empty list. Each change takes one path: readForChange(), then one of the list rules of
 * activity_records, then write(). A store failure in readForChange returns nothing, so the change
 * is skipped rather than written over a list it could not read.
 */
#include "engine/activity/activity_log.h"

#include "engine/keys/receive_list.h"

namespace tavro::engine {

std::vector<ActivityEntry> ActivityLog::read() const {
  try {
    return activityFromJson(store_.readJson(kActivityKey));
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<std::vector<ActivityEntry>> ActivityLog::readForChange() {
  try {
    nlohmann::json stored = store_.readJsonOrSetAside(kActivityKey);
    // A value that parses but is not an array would read as the empty list below. It is set aside
    // here so that the write that follows does not replace it.
    if (!stored.is_null() && !stored.is_array()) store_.setAside(kActivityKey);
    return activityFromJson(stored);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void ActivityLog::record(const ActivityEntry& entry) {
  std::optional<std::vector<ActivityEntry>> list = readForChange();
  // Nothing is written when addActivity refuses the entry (empty or already listed id), so a
  // repeated record costs no store write.
  if (list && addActivity(*list, entry)) write(*list);
}

bool ActivityLog::settle(const std::string& id, bool accepted) {
  std::optional<std::vector<ActivityEntry>> list = readForChange();
  if (!list || !(accepted ? confirmActivity(*list, id) : dropUnconfirmedActivity(*list, id))) return false;
  write(*list);
  return true;
}

bool ActivityLog::markNotConfirmed(const std::string& id, bool notConfirmed) {
  std::optional<std::vector<ActivityEntry>> list = readForChange();
  if (!list || !engine::markNotConfirmed(*list, id, notConfirmed)) return false;
  write(*list);
  return true;
}

void ActivityLog::clear() {
  // The old received-transfer and receive-list keys go too. Each removal is tried on its own, so
  // one failing key does not keep the others.
  for (const char* key : {kActivityKey, kLegacyReceivedKey, kLegacyReceiveListKey, kLegacyReceiveActiveKey}) {
    try {
      store_.remove(key);
    } catch (const std::exception&) {
    }
  }
}

void ActivityLog::write(const std::vector<ActivityEntry>& list) {
  try {
    store_.set(kActivityKey, activityToJson(list).dump());
  } catch (const std::exception&) {
    // Recording is best-effort; the transaction itself stands.
  }
}

}  // namespace tavro::engine
