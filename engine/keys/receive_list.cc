/*
 * Keeps per-account records in a key-value store as JSON maps keyed by account id: the list of
 * receive addresses and the chosen one. Reads set aside damaged values and go on with an empty
 * map. Writes read the map first and change only one account's member, so other accounts' entries
 * survive. Loading filters the list through an ownership test, falls back to one address, and caps
 * the list's length. A migration copies older single-account records under an account id when that
 * id has none yet.
 */
#include "engine/keys/receive_list.h"

#include <algorithm>

namespace tavro::engine {

// An object is returned as stored; any other non-null value is set aside and replaced by an empty
// object, and null also gives an empty object.
nlohmann::json readStoredMap(KeyValueStore& store, std::string_view key) {
  nlohmann::json value = store.readJsonOrSetAside(key);
  if (value.is_object()) return value;
  if (!value.is_null()) store.setAside(key);
  return nlohmann::json::object();
}

namespace {

// The map for a reader that goes on without it when the store fails.
nlohmann::json readStoredMapOrEmpty(KeyValueStore& store, std::string_view key) {
  try {
    return readStoredMap(store, key);
  } catch (const std::exception&) {
    return nlohmann::json::object();
  }
}

// Sets one account's member of a stored map; nothing when the map cannot be
// read (writing then would replace the other accounts' entries).
void updateStoredMap(KeyValueStore& store, std::string_view key, const std::string& accountId,
                     nlohmann::json member) {
  try {
    // A read failure throws before the write, so the other accounts' entries are never overwritten
    // with a map holding only this one.
    nlohmann::json map = readStoredMap(store, key);
    map[accountId] = std::move(member);
    // The false return of a failed write is not checked, so save calls report nothing.
    writeStoredMap(store, key, map);
  } catch (const std::exception&) {
  }
}

}  // namespace

// Turns a store failure into false instead of an exception.
bool writeStoredMap(KeyValueStore& store, std::string_view key, const nlohmann::json& map) {
  try {
    store.set(key, map.dump());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A non-array gives an empty list, and non-string entries are skipped: ["a", 1, "b"] gives {"a",
// "b"}.
std::vector<std::string> textEntries(const nlohmann::json& list) {
  std::vector<std::string> texts;
  if (!list.is_array()) return texts;
  for (const nlohmann::json& entry : list) {
    if (entry.is_string()) texts.push_back(entry.get<std::string>());
  }
  return texts;
}

bool containsText(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Returns whether the text was added, so duplicates are never appended.
bool appendMissing(std::vector<std::string>& list, const std::string& text) {
  if (containsText(list, text)) return false;
  list.push_back(text);
  return true;
}

// Order is receive, then change, then the descriptor's list, with empty texts and repeats skipped.
std::vector<std::string> collectDescriptorAddresses(const sdk::AccountDescriptor& descriptor) {
  std::vector<std::string> addresses;
  auto add = [&](const std::string& address) {
    if (!address.empty()) appendMissing(addresses, address);
  };
  add(descriptor.receiveAddress);
  add(descriptor.changeAddress);
  for (const std::string& address : descriptor.addresses) add(address);
  return addresses;
}

// Example with cap 2: a stored list [x, y, z] and chosen z give addresses [x, y] and no chosen
// address, because a choice is kept only when it is in the capped list.
StoredReceiveList loadReceiveList(KeyValueStore& store, const std::string& accountId,
                                  const std::optional<std::string>& fallback, size_t cap,
                                  const OwnAddressTest& isOwn) {
  StoredReceiveList stored;
  nlohmann::json lists = readStoredMapOrEmpty(store, kReceiveListKey);
  if (lists.contains(accountId)) {
    for (std::string& address : textEntries(lists[accountId])) {
      if (isOwn(address)) {
        appendMissing(stored.addresses, address);
      } else {
        // Only addresses failing isOwn are counted here; a repeated own address is skipped without
        // being counted.
        ++stored.dropped;
      }
    }
  }
  // The fallback is used only when no own address remains, so a list with any stored address
  // ignores it.
  if (stored.addresses.empty() && fallback) stored.addresses.push_back(*fallback);
  if (stored.addresses.size() > cap) stored.addresses.resize(cap);

  nlohmann::json chosen = readStoredMapOrEmpty(store, kReceiveActiveKey);
  if (chosen.contains(accountId) && chosen[accountId].is_string()) {
    std::string address = chosen[accountId].get<std::string>();
    if (containsText(stored.addresses, address)) stored.chosen = std::move(address);
  }
  return stored;
}

void saveReceiveList(KeyValueStore& store, const std::string& accountId, const std::vector<std::string>& addresses) {
  updateStoredMap(store, kReceiveListKey, accountId, addresses);
}

void saveChosenReceiveAddress(KeyValueStore& store, const std::string& accountId, const std::string& address) {
  updateStoredMap(store, kReceiveActiveKey, accountId, address);
}

void migrateLegacyReceiveRecords(KeyValueStore& store, const std::string& accountId) {
  try {
    nlohmann::json lists = readStoredMap(store, kReceiveListKey);
    std::optional<std::string> legacyList = store.get(kLegacyReceiveListKey);
    // The legacy list is copied only when this account has no entry and the legacy text parses to
    // a non-empty array of strings. The legacy keys themselves are left in the store.
    if (!lists.contains(accountId) && legacyList) {
      std::vector<std::string> addresses = textEntries(nlohmann::json::parse(*legacyList));
      if (!addresses.empty()) {
        lists[accountId] = addresses;
        store.set(kReceiveListKey, lists.dump());
      }
    }
    // A throw in the list step above also skips this choice step, since both share one try.
    nlohmann::json chosen = readStoredMap(store, kReceiveActiveKey);
    std::optional<std::string> legacyChoice = store.get(kLegacyReceiveActiveKey);
    if (!chosen.contains(accountId) && legacyChoice) {
      chosen[accountId] = *legacyChoice;
      store.set(kReceiveActiveKey, chosen.dump());
    }
  } catch (const std::exception&) {
    // A damaged older record is simply not migrated.
  }
}

}  // namespace tavro::engine
