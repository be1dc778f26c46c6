// When the wallet's transactions happened: the block each one is in, and
// that block's time and DAA score, as the history export asks for them.
// The explorer names a transaction's block; the node, which the user chose,
// gives the block's time. Each transaction and each block is asked for once
// per wallet session, and the cache keeps at most kCapacity of each.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavro::engine {

// The most transactions one transactionTimes call takes.
inline constexpr size_t kMaxTimesPerCall = 500;

struct BlockTime {
  std::string blockHash;  // 64 lower-case hexadecimal digits
  uint64_t timeMs = 0;    // the block header's timestamp
  uint64_t daaScore = 0;
  bool operator==(const BlockTime&) const = default;
};

// A transaction's block; none when it is in no block the explorer and the
// node both know (not yet mined, unknown, or a read failed).
struct TransactionTime {
  std::string txid;
  std::optional<BlockTime> block;
  bool operator==(const TransactionTime&) const = default;
};

// Transactions' blocks and blocks' times already read, oldest forgotten
// first once kCapacity is reached. Counts the reads it was filled from.
class BlockTimeCache {
 public:
  static constexpr size_t kCapacity = 20'000;

  std::optional<std::string> blockOf(const std::string& txid) const;
  void rememberBlockOf(const std::string& txid, const std::string& blockHash);
  std::optional<BlockTime> timeOf(const std::string& blockHash) const;
  void rememberTime(const BlockTime& time);

  // Explorer reads of a transaction's block, node reads of a block.
  uint64_t transactionReads() const { return transactionReads_; }
  uint64_t blockReads() const { return blockReads_; }
  void countTransactionRead() { ++transactionReads_; }
  void countBlockRead() { ++blockReads_; }

  bool operator==(const BlockTimeCache&) const = default;

 private:
  std::map<std::string, std::string> blockOf_;
  std::deque<std::string> txOrder_;
  std::map<std::string, BlockTime> times_;
  std::deque<std::string> blockOrder_;
  uint64_t transactionReads_ = 0;
  uint64_t blockReads_ = 0;
};

// Where the times come from. Each answers none when it cannot tell.
struct BlockTimeSteps {
  // The hash of the block holding `txid`, from the explorer.
  std::function<boost::asio::awaitable<std::optional<std::string>>(std::string txid)> blockOfTransaction;
  // The block's header, from the node; its hash must be the one asked for.
  std::function<boost::asio::awaitable<std::optional<BlockTime>>(std::string blockHash)> readBlock;
};

// The block hash of the explorer's transaction record: its `block_hash`
// when that is 64 hexadecimal digits (lower-cased), else none.
std::optional<std::string> blockHashOfTransactionRecord(const nlohmann::json& record);

// Whether `txid` is 64 hexadecimal digits; others are answered without a read.
bool isTransactionId(const std::string& txid);

// The times of `txids` in their order, read through `steps` only for
// transactions and blocks `cache` does not hold yet.
boost::asio::awaitable<std::vector<TransactionTime>> lookUpTransactionTimes(std::vector<std::string> txids,
                                                                            BlockTimeCache& cache,
                                                                            BlockTimeSteps steps);

}  // namespace tavro::engine
