/*
 * Caches, per wallet session, which block holds each transaction and each block's time, and looks
 * up transaction times through that cache. lookUpTransactionTimes calls the explorer step only for
 * transactions whose block is not cached, and the node step only for blocks whose time is not
 * cached, counting each read. Each map keeps its insertion order in a deque and forgets the oldest
 * key once more than kCapacity are held.
 */
#include "engine/activity/block_times.h"

#include <algorithm>
#include <cctype>

namespace tavro::engine {
namespace {

bool isHex64(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Forgets the oldest key once `order` holds more than the cache's capacity.
template <typename Value>
void keepWithinCapacity(std::map<std::string, Value>& map, std::deque<std::string>& order) {
  while (order.size() > BlockTimeCache::kCapacity) {
    map.erase(order.front());
    order.pop_front();
  }
}

}  // namespace

std::optional<std::string> BlockTimeCache::blockOf(const std::string& txid) const {
  auto it = blockOf_.find(txid);
  if (it == blockOf_.end()) return std::nullopt;
  return it->second;
}

void BlockTimeCache::rememberBlockOf(const std::string& txid, const std::string& blockHash) {
  // second is true only for a new key. A known txid gets its hash replaced without a second order
  // entry, so each deque matches its map's keys.
  if (!blockOf_.insert_or_assign(txid, blockHash).second) return;
  txOrder_.push_back(txid);
  keepWithinCapacity(blockOf_, txOrder_);
}

std::optional<BlockTime> BlockTimeCache::timeOf(const std::string& blockHash) const {
  auto it = times_.find(blockHash);
  if (it == times_.end()) return std::nullopt;
  return it->second;
}

void BlockTimeCache::rememberTime(const BlockTime& time) {
  if (!times_.insert_or_assign(time.blockHash, time).second) return;
  blockOrder_.push_back(time.blockHash);
  keepWithinCapacity(times_, blockOrder_);
}

std::optional<std::string> blockHashOfTransactionRecord(const nlohmann::json& record) {
  if (!record.is_object()) return std::nullopt;
  auto it = record.find("block_hash");
  if (it == record.end() || !it->is_string()) return std::nullopt;
  std::string hash = it->get<std::string>();
  if (!isHex64(hash)) return std::nullopt;
  return lowerCase(std::move(hash));
}

bool isTransactionId(const std::string& txid) { return isHex64(txid); }

boost::asio::awaitable<std::vector<TransactionTime>> lookUpTransactionTimes(std::vector<std::string> txids,
                                                                            BlockTimeCache& cache,
                                                                            BlockTimeSteps steps) {
  std::vector<TransactionTime> times;
  times.reserve(txids.size());
  for (std::string& txid : txids) {
    TransactionTime answer{txid, std::nullopt};
    // A malformed id is answered with no block and counts no read.
    if (!isTransactionId(txid)) {
      times.push_back(std::move(answer));
      continue;
    }
    // Lower-casing lets the upper- and lower-case spellings of one id share a cache entry.
    std::string key = lowerCase(txid);
    std::optional<std::string> blockHash = cache.blockOf(key);
    if (!blockHash) {
      // Reads are counted before the awaited step, so a failed read is counted too. Its result is
      // not remembered, so the next call asks again.
      cache.countTransactionRead();
      blockHash = co_await steps.blockOfTransaction(key);
      if (blockHash) cache.rememberBlockOf(key, *blockHash);
    }
    if (blockHash) {
      answer.block = cache.timeOf(*blockHash);
      if (!answer.block) {
        cache.countBlockRead();
        answer.block = co_await steps.readBlock(*blockHash);
        if (answer.block) cache.rememberTime(*answer.block);
      }
    }
    times.push_back(std::move(answer));
  }
  co_return times;
}

}  // namespace tavro::engine
