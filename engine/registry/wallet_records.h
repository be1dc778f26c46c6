// The registry's stored records in the KeyValueStore and the text rules of
// wallet names and typed phrases.
//
// Reading rules: an absent key or text that is not valid JSON reads as empty;
// in the maps, members whose value is not text are dropped; the hidden list
// reads as empty unless it is a JSON array, and its non-text entries are
// dropped. Writing replaces the whole value. Store failures never throw from
// the plain readers: they give the empty value, writes report false.
//
// A record is never replaced by what a damaged reading left of it: readers
// for a change either set the damaged record aside first (names, hidden
// list) or refuse (the phrase copies, which signing depends on).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/key_value_store.h"
#include "engine/support/engine_error.h"

namespace tavro::engine {

// key-data id → encrypted recovery phrase text.
inline constexpr char kSeedsKey[] = "tavro.wallet.seeds.v1";
// account id → alias.
inline constexpr char kAliasesKey[] = "tavro.wallet.aliases.v1";
// JSON array of hidden account ids.
inline constexpr char kHiddenKey[] = "tavro.wallet.hidden.v1";
// Plain text: the account id last adopted.
inline constexpr char kActiveWalletKey[] = "tavro.wallet.activewallet.v1";
// Plain text: the one encrypted phrase of the older single-wallet form.
inline constexpr char kLegacySeedKey[] = "tavro.wallet.seed.v1";

// Longest alias kept, in characters (Unicode code points).
inline constexpr size_t kMaxAliasCharacters = 40;

using StringMap = std::map<std::string, std::string>;

// A JSON object of texts (seeds map, aliases map) under the reading rules.
StringMap readStringMap(KeyValueStore& store, std::string_view key);
// The map for a change that rewrites it whole. A record that is not exactly
// a JSON object of texts is set aside first and its text members kept.
// Throws when the store cannot be read or the record cannot be set aside.
StringMap readStringMapForChange(KeyValueStore& store, std::string_view key);
// The map, absent reading as empty; throws `unreadable` when the record is
// not exactly a JSON object of texts (and leaves it as it is), and the
// store's error when it cannot be read.
StringMap readStringMapStrict(KeyValueStore& store, std::string_view key, const Message& unreadable);
// Stores the map whole; false when the store refused the write.
bool writeStringMap(KeyValueStore& store, std::string_view key, const StringMap& map);

// The hidden list; a damaged one is set aside and reads as empty (every
// wallet shown), a store failure reads as empty.
std::vector<std::string> readHiddenWallets(KeyValueStore& store);
bool writeHiddenWallets(KeyValueStore& store, const std::vector<std::string>& hidden);

// The stored active account id; none when absent or unreadable.
std::optional<std::string> readActiveWalletId(KeyValueStore& store);
// Stores it; a failure is ignored.
void writeActiveWalletId(KeyValueStore& store, const std::string& accountId);

// Copies the older single-wallet phrase into the seeds map under
// `prvKeyDataId` when it is not empty, the older key holds text and the map
// has no entry for it yet. The older key stays. Failures are ignored.
void migrateLegacySeedBlob(KeyValueStore& store, const std::string& prvKeyDataId);

// Trims `text` and folds every run of white space (ASCII and Unicode) into
// one space. Invalid UTF-8 bytes become U+FFFD so the result is always valid
// UTF-8 (it is written into JSON).
std::string foldWhitespace(std::string_view text);

// A name the user gave, as shown: the text trimmed, white space (line
// breaks included) folded to single spaces, control characters dropped, cut
// to its first `maxCharacters` code points; "" when nothing is left.
std::string cleanDisplayText(std::string_view text, size_t maxCharacters);

// The display name for a wallet: the text trimmed, white space folded,
// control characters dropped, cut to its first 40 characters; "Wallet {n}"
// when nothing is left.
std::string cleanAlias(std::optional<std::string_view> text, size_t n);

}  // namespace tavro::engine
