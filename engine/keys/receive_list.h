// Stored receive lists: per account id, the wallet's receive addresses and
// its chosen one, plus the older single-wallet records they replaced.
//
// Reading rule of the maps: an absent key reads as an empty object; a
// damaged map (unparsable text, JSON that is not an object) is set aside
// unchanged and reads as empty. Store failures are passed on by
// readStoredMap; the load and save helpers below ignore them, and a save
// whose map could not be read writes nothing.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/key_value_store.h"
#include "sdk/wallet.h"

namespace tavro::engine {

inline constexpr char kReceiveListKey[] = "tavro.wallet.receivelist.v2";
inline constexpr char kReceiveActiveKey[] = "tavro.wallet.receiveactive.v2";
inline constexpr char kLegacyReceiveListKey[] = "tavro.wallet.receivelist.v1";
inline constexpr char kLegacyReceiveActiveKey[] = "tavro.wallet.receiveactive.v1";

// The JSON object stored under `key`, by the reading rule above. Throws
// when the store cannot be read or a damaged map cannot be set aside.
nlohmann::json readStoredMap(KeyValueStore& store, std::string_view key);

// Stores `map` under `key`; returns false (and changes nothing) when the
// store refuses the write.
bool writeStoredMap(KeyValueStore& store, std::string_view key, const nlohmann::json& map);

// The text entries of a JSON list, in order; empty when `list` is no list.
std::vector<std::string> textEntries(const nlohmann::json& list);

bool containsText(const std::vector<std::string>& list, std::string_view text);

// Appends `text` unless the list holds it; returns whether it did.
bool appendMissing(std::vector<std::string>& list, const std::string& text);

// The addresses an account descriptor names: its receive address, its
// change address, then `addresses`; each once, empty texts skipped.
std::vector<std::string> collectDescriptorAddresses(const sdk::AccountDescriptor& descriptor);

// An account's stored receive addresses and its chosen one.
struct StoredReceiveList {
  std::vector<std::string> addresses;
  std::optional<std::string> chosen;  // one of `addresses`, or none
  size_t dropped = 0;                 // stored entries that were not the account's
};

// Whether the account derives an address.
using OwnAddressTest = std::function<bool(const std::string& address)>;

// The stored list of `accountId` without the entries `isOwn` refuses, cut
// to its first `cap` entries; just `fallback` when nothing is left. A
// stored choice that is not in the list is ignored.
StoredReceiveList loadReceiveList(KeyValueStore& store, const std::string& accountId,
                                  const std::optional<std::string>& fallback, size_t cap,
                                  const OwnAddressTest& isOwn);
// Stores the account's list, or its chosen address; failures are ignored.
void saveReceiveList(KeyValueStore& store, const std::string& accountId, const std::vector<std::string>& addresses);
void saveChosenReceiveAddress(KeyValueStore& store, const std::string& accountId, const std::string& address);

// Moves the older single-wallet records to `accountId`: the list when the
// account has no list yet and the old list holds text entries, the chosen
// address when the account has none yet. The first failure ends it
// silently; the older records are left in place.
void migrateLegacyReceiveRecords(KeyValueStore& store, const std::string& accountId);

}  // namespace tavro::engine
