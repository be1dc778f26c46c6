// The stored list of the wallet's outgoing transactions, under the rules of
// activity_records.h. Each change is one read-change-write with no wait in
// between, so parallel submissions on the engine thread never lose a
// record. Store failures never throw: a read gives the empty list, a
// failed write leaves the stored list as it was. A change never replaces a
// list it could not read: a store failure skips the change, and a damaged
// list is set aside (KeyValueStore::setAside) before a new one is begun.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/activity/activity_records.h"
#include "engine/store/key_value_store.h"

namespace tavro::engine {

class ActivityLog {
 public:
  explicit ActivityLog(KeyValueStore& store) : store_(store) {}

  // Newest first; empty when absent or damaged.
  std::vector<ActivityEntry> read() const;
  // Adds `entry` (the first record of an id wins, 200 kept).
  void record(const ActivityEntry& entry);
  // Confirms (accepted) or drops the unconfirmed entry `id`; whether the
  // list changed.
  bool settle(const std::string& id, bool accepted);
  // Marks the entry `id` as lost to a conflicting spend, or clears that
  // mark; whether the list changed.
  bool markNotConfirmed(const std::string& id, bool notConfirmed);
  // Forgets the list and the older records of received transfers and
  // receive lists.
  void clear();

 private:
  // The list to change, or nothing when the store cannot be read.
  std::optional<std::vector<ActivityEntry>> readForChange();
  void write(const std::vector<ActivityEntry>& list);

  KeyValueStore& store_;
};

}  // namespace tavro::engine
