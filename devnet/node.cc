/*
 * Runs the devnet on one io_context: chain state, miner pool, optional block log, RPC service and
 * HTTP server. A block timer mines a round every blockMs. Each applied block is logged, and its
 * inference requests become timers that publish a miner's answer as a queued internal transaction
 * plus an IPFS object. Faults can drop RPC connections or arm a timer that reorganizes the
 * selected chain 1 to 3 blocks deep. With a data dir, the log is replayed with logging and
 * scheduling suppressed, and then unanswered requests are scheduled again.
 */
#include "devnet/node.h"

#include <chrono>
#include <iostream>

#include <nlohmann/json.hpp>

#include "devnet/coinbase.h"
#include "devnet/web_router.h"
#include "sdk/address.h"
#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/keys.h"
#include "sdk/script.h"

namespace tavro::devnet {
namespace {

uint64_t nowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

ChainParams chainParams(const DevnetOptions& options) {
  ChainParams params;
  params.daaPerBlock = options.daaPerBlock;
  params.seed = options.seed;
  params.rules.userTxMaturity = options.userTxMaturity;
  return params;
}

}  // namespace

// Initializers read `options_` rather than `options`, which has already been moved; this relies on
// `options_` being declared before `chain_` and `miners_`.
Node::Node(boost::asio::io_context& io, DevnetOptions options)
    : io_(io),
      options_(std::move(options)),
      chain_(chainParams(options_)),
      miners_(options_.miners, options_.seed, chain_.params().networkId),
      blockTimer_(io),
      reorgTimer_(io),
      reorgDepths_(options_.seed) {
  // Throws unless the address is valid and carries the devnet's prefix.
  if (!options_.mineTo.empty()) {
    if (!sdk::Address::validate(options_.mineTo) ||
        sdk::Address(options_.mineTo).prefix() != chain_.params().addressPrefix) {
      throw Error("--mine-to needs a devnet address (" + chain_.params().addressPrefix + ":...)");
    }
    mineTo_ = sdk::payToAddressScript(options_.mineTo);
  }
  // A fixed key that receives the coinbase when there is neither a --mine-to address nor a miner.
  sdk::Bytes material{'t', 'a', 'v', 'r', 'o', '-', 'd', 'e', 'v', 'n', 'e', 't'};
  sdk::Hash32 secret = sdk::sha256(material);
  defaultPayee_ = sdk::payToPublicKeyScript(sdk::PrivateKey(std::span<const uint8_t, 32>(secret)).xOnlyPublicKey());

  // Registered before replay so that later blocks reach `onBlock`; blocks replayed from the log
  // are ignored there while `replaying_` is set.
  chain_.addBlockListener([this](const Block& block) { onBlock(block); });
  if (options_.dataDir) {
    log_ = std::make_unique<BlockLog>(*options_.dataDir);
    replay();
  }
  // Both servers are built after replay but start listening only in `start()`.
  rpc_ = std::make_unique<RpcService>(io_.get_executor(), options_.rpcPort, chain_, faults_, options_.blockMs);
  if (options_.announceNetwork) rpc_->announceNetwork(*options_.announceNetwork);
  http_ = std::make_unique<HttpServer>(io_.get_executor(), options_.httpPort,
                                       [this](const HttpRequest& request) { return routeWebRequest(*this, request); });
}

Node::~Node() { stop(); }

void Node::replay() {
  BlockLog::Contents contents = log_->readAll();
  if (contents.droppedBytes > 0) {
    std::cerr << "devnet: dropped a damaged tail of " << contents.droppedBytes << " bytes from the chain log\n";
  }
  // IPFS objects are restored before the blocks, so restored answers are already retrievable by
  // the time the chain is rebuilt.
  for (auto& content : contents.ipfsObjects) ipfs_.put(std::move(content));
  replaying_ = true;
  try {
    for (auto& block : contents.blocks) chain_.applyBlock(std::move(block));
  } catch (const Error& e) {
    // The flag is reset before rethrowing so that no later block is mistaken for a replayed one.
    replaying_ = false;
    throw Error(std::string("the chain in the data dir does not replay (another --seed or --daa-per-block?): ") + e.what());
  }
  replaying_ = false;
  // Requests mined before a restart and still unanswered are answered now.
  for (size_t b = 0; b < chain_.blocks().size(); ++b) {
    // Every block is scanned; only requests with a record and no response yet are answered again.
    for (auto& job : miners_.jobsFor(chain_.blocks()[b])) {
      const InferenceRecord* record = chain_.findInference(job.request.id);
      if (record && record->responses.empty()) scheduleAnswer(std::move(job));
    }
  }
}

void Node::start() {
  rpc_->start();
  http_->start();
  armBlockTimer();
}

void Node::stop() {
  // `stop` can run more than once, from the signal handler and from the destructor; only the first
  // call acts.
  if (stopped_) return;
  stopped_ = true;
  blockTimer_.cancel();
  reorgTimer_.cancel();
  for (auto& timer : answerTimers_) timer->cancel();
  answerTimers_.clear();
  if (rpc_) rpc_->stop();
  if (http_) http_->stop();
}

void Node::armBlockTimer() {
  // A blockMs of 0 disables timed mining. A cancelled wait arrives with an error and does not
  // mine.
  if (options_.blockMs == 0 || stopped_) return;
  blockTimer_.expires_after(std::chrono::milliseconds(options_.blockMs));
  blockTimer_.async_wait([this](boost::system::error_code ec) {
    if (ec || stopped_) return;
    mineOne();
    armBlockTimer();
  });
}

sdk::ScriptPublicKey Node::payeeFor(const MinerIdentity* miner) const {
  // Payee priority: the --mine-to address, then the chosen miner's payout address, then the fixed
  // default key.
  if (mineTo_) return *mineTo_;
  if (miner) return sdk::payToAddressScript(miner->payoutAddress);
  return defaultPayee_;
}

void Node::armReorgTimer() {
  auto interval = faults_.reorgInterval(Clock::now());
  if (!interval || stopped_) return;
  reorgTimer_.expires_after(*interval);
  reorgTimer_.async_wait([this](boost::system::error_code ec) {
    // Faults are checked again when the timer fires, so clearing them stops the next reorg.
    if (ec || stopped_ || !faults_.reorgInterval(Clock::now())) return;
    uint32_t depth = 1 + static_cast<uint32_t>(reorgDepths_() % 3);
    uint32_t chainLength = static_cast<uint32_t>(chain_.dag().selectedChain(chain_.dag().sink()).size()) - 1;
    // The depth is capped by the selected chain's length without genesis: a drawn depth of 3 on a
    // chain of 3 blocks reorganizes 2.
    if (chainLength > 0) reorganize(std::min(depth, chainLength), std::nullopt);
    armReorgTimer();
  });
}

sdk::Transaction Node::coinbaseFor(uint64_t blueScore, const std::string& variant) const {
  const MinerIdentity* miner = miners_.minerForBlock(blueScore);
  CoinbaseTags tags = miner ? miner->tags() : CoinbaseTags{};
  tags.variant = variant;
  return makeCoinbase(blueScore, kBlockRewardTavi, payeeFor(miner), tags);
}

const Block& Node::mineOne() {
  uint64_t blueScore = chain_.nextBlueScore();
  std::vector<sdk::Transaction> coinbases;
  for (uint32_t lane = 0; lane < options_.parallel; ++lane) {
    // Each lane pays the miner due at its own offset, so rewards spread.
    coinbases.push_back(lane == 0 ? coinbaseFor(blueScore, "")
                                  : coinbaseFor(blueScore + lane, "lane:" + std::to_string(lane + 1)));
  }
  // With parallel set to 3 at blue score 10, the coinbases pay the miners due at 10, 11 and 12,
  // tagged "", "lane:2" and "lane:3".
  return chain_.mineRound(std::move(coinbases), nowMs());
}

ReorgOutcome Node::reorganize(uint32_t depth, const std::optional<sdk::Hash32>& conflictWith) {
  ReorgOutcome outcome = chain_.reorganize(
      depth, conflictWith,
      [this](uint64_t blueScore, const std::string& variant) { return coinbaseFor(blueScore, variant); }, nowMs());
  ++reorgCount_;
  return outcome;
}

FundResult Node::fund(const FundRequest& request) {
  if (!sdk::Address::validate(request.address) ||
      sdk::Address(request.address).prefix() != chain_.params().addressPrefix) {
    throw Error("address must be a devnet address (" + chain_.params().addressPrefix + ":...)");
  }
  if (request.amountTavi == 0) throw Error("amountTavi must be above 0");
  if (request.count == 0 || request.count > kMaxFundCount) {
    throw Error("count must be 1 to " + std::to_string(kMaxFundCount));
  }
  sdk::ScriptPublicKey script = sdk::payToAddressScript(request.address);
  uint64_t blueScore = chain_.nextBlueScore();
  std::vector<sdk::Transaction> funding;
  // Splits the outputs into transactions of at most kFundOutputsPerTx each. The blue score and
  // chunk number in the payload keep each transaction's id distinct.
  for (uint32_t done = 0, chunk = 0; done < request.count; ++chunk) {
    uint32_t n = std::min(kFundOutputsPerTx, request.count - done);
    sdk::Transaction tx;
    tx.subnetworkId = request.coinbase ? kCoinbaseSubnetworkId : sdk::kNativeSubnetworkId;
    tx.outputs.assign(n, sdk::TransactionOutput{request.amountTavi, script});
    std::string tag = "/tavro-devnet/fund/" + std::to_string(blueScore) + "/" + std::to_string(chunk);
    tx.payload.assign(tag.begin(), tag.end());
    funding.push_back(std::move(tx));
    done += n;
  }
  const Block& block = chain_.mineBlock(coinbaseFor(blueScore, ""), nowMs(), std::move(funding));
  FundResult result{block.hash, block.daaScore, {}};
  // Ceiling division gives how many funding transactions the loop made; their ids are taken from
  // the end of the block's ids.
  auto fundingCount = static_cast<std::ptrdiff_t>((request.count + kFundOutputsPerTx - 1) / kFundOutputsPerTx);
  result.transactionIds.assign(block.txIds.end() - fundingCount, block.txIds.end());
  return result;
}

void Node::onBlock(const Block& block) {
  // Replayed blocks are already in the log, and their unanswered requests are scheduled by
  // `replay`.
  if (replaying_) return;
  if (log_) log_->appendBlock(block);
  for (auto& job : miners_.jobsFor(block)) scheduleAnswer(std::move(job));
}

void Node::scheduleAnswer(MinerPool::Job job) {
  // The timer is kept in `answerTimers_` so that `stop` can cancel it; the lambda's copy keeps it
  // alive until it fires.
  auto timer = std::make_shared<boost::asio::steady_timer>(io_, job.delay);
  answerTimers_.push_back(timer);
  timer->async_wait([this, timer, job = std::move(job)](boost::system::error_code ec) {
    std::erase(answerTimers_, timer);
    if (ec || stopped_) return;
    publishAnswer(job);
  });
}

void Node::publishAnswer(const MinerPool::Job& job) {
  // A request whose block left the selected chain waits to be merged again.
  if (!chain_.findTransaction(job.request.id)) {
    // The answer is retried with the same delay until the request is back on the selected chain.
    scheduleAnswer(job);
    return;
  }
  if (!chain_.utxos().find(sdk::Outpoint{job.request.id, 1})) return;  // already answered
  MinerPool::Answer answer;
  std::optional<std::string> scripted;
  if (!scriptedAnswers_.empty()) {
    // Scripted texts are used in order, one per answer attempt; a text is consumed even if that
    // answer then fails.
    scripted = std::move(scriptedAnswers_.front());
    scriptedAnswers_.pop_front();
  }
  try {
    answer = miners_.answer(job, chain_.sink().blueScore, scripted);
    chain_.queueInternal(std::move(answer.response));
  } catch (const Error& e) {
    std::cerr << "devnet: miner " << job.miner << " could not answer " << sdk::toHex(job.request.id) << ": "
              << e.what() << "\n";
    return;
  }
  // Logged before storing so that a replay restores the same IPFS objects.
  if (log_) log_->appendIpfsObject(answer.content);
  ipfs_.put(std::move(answer.content));
}

void Node::applyFault(const std::optional<FaultRequest>& request) {
  if (!request) {
    // No request clears every fault.
    faults_.clear();
    return;
  }
  faults_.set(*request, Clock::now());
  // Drop cuts the existing RPC connections at once; Reorg starts the reorg timer, which keeps
  // rearming while the fault lasts.
  if (request->mode == FaultMode::Drop) rpc_->dropConnections();
  if (request->mode == FaultMode::Reorg) armReorgTimer();
}

void Node::scriptNextAnswer(std::string text) { scriptedAnswers_.push_back(std::move(text)); }

nlohmann::json Node::status() const {
  nlohmann::json miners = nlohmann::json::array();
  for (const auto& miner : miners_.miners()) {
    nlohmann::json models = nlohmann::json::array();
    for (const auto* model : miner.models) models.push_back(model->key);
    miners.push_back({{"index", miner.index},
                      {"tier", miner.tier},
                      {"escrowKey", miner.escrowKeyHex()},
                      {"payoutAddress", miner.payoutAddress},
                      {"models", models}});
  }
  // A snapshot for the devnet controls, read on the io_context's thread like the rest of the node.
  return {{"networkId", chain_.params().networkId},
          {"rpcPort", rpc_->port()},
          {"httpPort", http_->port()},
          {"virtualDaaScore", chain_.virtualDaaScore()},
          {"blockCount", chain_.blocks().size()},
          {"sink", sdk::toHex(chain_.sink().hash)},
          {"tipCount", chain_.dag().tips().size()},
          {"parallel", options_.parallel},
          {"mempoolSize", chain_.mempoolSize()},
          {"utxoCount", chain_.utxos().size()},
          {"rpcConnections", rpc_->connectionCount()},
          {"pendingAnswers", answerTimers_.size()},
          {"reorgCount", reorgCount_},
          {"heldSubmissions", rpc_->heldAnswers().heldCount()},
          {"submissionsToHold", rpc_->heldAnswers().toHold()},
          {"faults", faults_.describe(Clock::now())},
          {"miners", miners}};
}

}  // namespace tavro::devnet
