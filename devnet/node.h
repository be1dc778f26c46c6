// One running devnet: the chain (replayed from --data-dir when given), the
// block timer, the simulated miners, the IPFS content, the faults, the RPC
// and web services, and the admin operations behind /devnet/.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "devnet/block_log.h"
#include "devnet/chain_state.h"
#include "devnet/faults.h"
#include "devnet/http_server.h"
#include "devnet/ipfs_store.h"
#include "devnet/miner_pool.h"
#include "devnet/options.h"
#include "devnet/rpc_service.h"

namespace tavro::devnet {

// Reward of every block's coinbase.
inline constexpr sdk::Tavi kBlockRewardTavi = 500'000'000;

struct FundRequest {
  std::string address;
  sdk::Tavi amountTavi = 0;  // per coin
  uint32_t count = 1;
  bool coinbase = false;     // mark the coins as mining rewards (subject to coinbase maturity)
};

struct FundResult {
  sdk::Hash32 blockHash{};
  uint64_t daaScore = 0;
  std::vector<sdk::Hash32> transactionIds;
};

class Node {
 public:
  // Outputs per funding transaction.
  static constexpr uint32_t kFundOutputsPerTx = 1000;
  static constexpr uint32_t kMaxFundCount = 1'000'000;

  // Builds the node and, with a data dir, replays its chain. Throws
  // tavro::Error on a bad --mine-to address or an unreadable data dir.
  Node(boost::asio::io_context& io, DevnetOptions options);
  ~Node();

  // Binds both ports and starts mining on the timer.
  void start();
  // Stops the timer and both services; pending answers are dropped.
  void stop();

  uint16_t rpcPort() const { return rpc_->port(); }
  uint16_t httpPort() const { return http_->port(); }

  // Admin operations (/devnet/...).
  // Mines one round: --parallel blocks on the same tips. Returns the sink.
  const Block& mineOne();
  // See ChainState::reorganize().
  ReorgOutcome reorganize(uint32_t depth, const std::optional<sdk::Hash32>& conflictWith);
  FundResult fund(const FundRequest& request);
  void applyFault(const std::optional<FaultRequest>& request);  // nothing: clear all
  // The text of the next answer a miner publishes, in place of the one it
  // would write; texts scripted together are used in their order.
  void scriptNextAnswer(std::string text);
  // The answers to the next `count` submitted transactions are held back;
  // each transaction is taken in (or refused) at once.
  void holdSubmissions(uint32_t count) { rpc_->heldAnswers().holdNext(count); }
  // Sends the held answers (`send`) or closes their connections so they are
  // lost; answers how many went.
  size_t releaseSubmissions(bool send) { return rpc_->heldAnswers().release(send); }
  nlohmann::json status() const;

  const ChainState& chain() const { return chain_; }
  const MinerPool& miners() const { return miners_; }
  const IpfsStore& ipfs() const { return ipfs_; }
  const FaultState& faults() const { return faults_; }
  const DevnetOptions& options() const { return options_; }

 private:
  void replay();
  void onBlock(const Block& block);
  void scheduleAnswer(MinerPool::Job job);
  void publishAnswer(const MinerPool::Job& job);
  void armBlockTimer();
  void armReorgTimer();
  sdk::Transaction coinbaseFor(uint64_t blueScore, const std::string& variant) const;
  sdk::ScriptPublicKey payeeFor(const MinerIdentity* miner) const;

  boost::asio::io_context& io_;
  DevnetOptions options_;
  ChainState chain_;
  MinerPool miners_;
  IpfsStore ipfs_;
  FaultState faults_;
  std::unique_ptr<BlockLog> log_;
  std::optional<sdk::ScriptPublicKey> mineTo_;
  sdk::ScriptPublicKey defaultPayee_;
  std::unique_ptr<RpcService> rpc_;
  std::unique_ptr<HttpServer> http_;
  boost::asio::steady_timer blockTimer_;
  boost::asio::steady_timer reorgTimer_;
  std::mt19937_64 reorgDepths_;  // seeded: a soak's reorganisations repeat
  uint64_t reorgCount_ = 0;      // reorganisations done, by control or fault
  std::vector<std::shared_ptr<boost::asio::steady_timer>> answerTimers_;
  std::deque<std::string> scriptedAnswers_;
  bool replaying_ = false;
  bool stopped_ = false;
};

}  // namespace tavro::devnet
