/*
 * Chooses, per request, which escrow keys a sealed request is sealed to. A request seed is built
 * from an outpoint, and each key is ranked by hashing it with that seed. selectRecipients merges a
 * trimmed cohort with window keys, both picked lowest rank first through lowestRanked. Hex keys
 * pass through decodeEscrowKeys, which sorts and de-duplicates them, and the final list is
 * re-sorted by key bytes so its order does not follow the ranking.
 */
#include "inference/recipients.h"

#include <algorithm>

#include "inference/hex_text.h"
#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"

namespace tavro::inference {
namespace {

struct RankedKey {
  sdk::Hash32 rank;
  EscrowKey key;
  // Orders by rank and then by key bytes, so equal ranks still give one fixed order and
  // partial_sort picks the same keys everywhere.
  bool operator<(const RankedKey& other) const { return rank != other.rank ? rank < other.rank : key < other.key; }
};

// The `count` lowest-ranked of `keys`.
std::vector<EscrowKey> lowestRanked(std::span<const uint8_t> seed, const std::vector<EscrowKey>& keys, size_t count) {
  std::vector<RankedKey> ranked;
  ranked.reserve(keys.size());
  for (const EscrowKey& key : keys) ranked.push_back({recipientRank(seed, key), key});
  // Asking for more keys than exist returns all of them, in rank order.
  count = std::min(count, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<ptrdiff_t>(count), ranked.end());
  std::vector<EscrowKey> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back(ranked[i].key);
  return out;
}

}  // namespace

RequestSeed requestSeedFromOutpoint(std::string_view transactionIdHex, uint32_t index) {
  const sdk::Bytes id = decodeHexOrThrow(transactionIdHex);
  if (id.size() != 32) throw Error("transaction id must be 32 bytes");
  RequestSeed seed{};
  std::copy(id.begin(), id.end(), seed.begin());
  // The index goes in little-endian after the 32 id bytes: index 1 gives 01 00 00 00 at seed bytes
  // 32 to 35.
  for (size_t i = 0; i < 4; ++i) seed[32 + i] = static_cast<uint8_t>(index >> (8 * i));
  return seed;
}

sdk::Hash32 recipientRank(std::span<const uint8_t> seed, std::span<const uint8_t> key) {
  sdk::Blake2b256 hash;
  hash.update({reinterpret_cast<const uint8_t*>(kRankingTag.data()), kRankingTag.size()});
  hash.update(seed);
  hash.update(key);
  return hash.finish();
}

std::vector<EscrowKey> decodeEscrowKeys(std::span<const std::string> keysHex) {
  std::vector<EscrowKey> keys;
  keys.reserve(keysHex.size());
  for (const std::string& hex : keysHex) {
    const sdk::Bytes bytes = decodeHexOrThrow(hex);
    if (bytes.size() != 32) throw Error("escrow key must be 32 bytes");
    EscrowKey& key = keys.emplace_back();
    std::copy(bytes.begin(), bytes.end(), key.begin());
  }
  // Decoding is case-blind, so sorting and removing equal bytes also merges
  // keys that differ only in letter case.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

std::vector<std::string> selectRecipients(std::span<const uint8_t> seed, std::span<const std::string> cohortHex,
                                          std::span<const std::string> windowHex) {
  std::vector<EscrowKey> cohort = decodeEscrowKeys(cohortHex);
  // Only an oversized cohort is cut, and the cut keeps the 128 lowest ranks for this seed.
  if (cohort.size() > MAX_SEALED_RECIPIENTS) cohort = lowestRanked(seed, cohort, MAX_SEALED_RECIPIENTS);

  std::vector<EscrowKey> window = decodeEscrowKeys(windowHex);
  // lowestRanked returns keys in rank order, so the cohort is sorted again for the binary search
  // that drops window keys already chosen.
  std::sort(cohort.begin(), cohort.end());
  std::erase_if(window, [&](const EscrowKey& key) { return std::binary_search(cohort.begin(), cohort.end(), key); });
  std::vector<EscrowKey> chosen = std::move(cohort);
  // The cohort holds at most 128 keys here, so the subtraction cannot wrap: with 100 cohort keys
  // up to 28 window keys are added, and with 128 none are.
  const std::vector<EscrowKey> extras = lowestRanked(seed, window, MAX_SEALED_RECIPIENTS - chosen.size());
  chosen.insert(chosen.end(), extras.begin(), extras.end());
  // Sorting by key bytes makes the output order independent of how each key was chosen. Empty
  // cohort and window give an empty list.
  std::sort(chosen.begin(), chosen.end());

  std::vector<std::string> out;
  out.reserve(chosen.size());
  for (const EscrowKey& key : chosen) out.push_back(sdk::toHex(key));
  return out;
}

}  // namespace tavro::inference
