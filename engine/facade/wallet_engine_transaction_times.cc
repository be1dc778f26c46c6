// The block times of the wallet's transactions, for the history export.
#include "engine/ai/chain_reads.h"
#include "engine/support/with_timeout.h"
#include "engine/wallet_engine.h"
#include "sdk/hex.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine {
namespace {

boost::asio::awaitable<sdk::GetBlockResponse> headerVia(std::shared_ptr<sdk::Wallet> wallet, sdk::Hash32 hash) {
  sdk::GetBlockRequest request;
  request.hash = hash;
  request.includeTransactions = false;
  co_return co_await wallet->rpc().getBlock(std::move(request));
}

// The block's header from the node; none when the read fails or the node
// answers with another block (its hash is in the header or the verbose data).
boost::asio::awaitable<std::optional<BlockTime>> readBlockTime(std::shared_ptr<sdk::Wallet> wallet,
                                                               std::string blockHash) {
  if (!wallet) co_return std::nullopt;
  sdk::GetBlockResponse answer;
  try {
    auto hash = sdk::fromHexFixed<32>(blockHash);
    answer = co_await withTimeout(headerVia(wallet, hash), kNodeReadTimeout, "getBlock");
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  const sdk::RpcBlock& block = answer.block;
  if (sdk::toHex(block.header.hash) != blockHash && sdk::toHex(block.verboseData.hash) != blockHash) {
    co_return std::nullopt;
  }
  co_return BlockTime{blockHash, block.header.timestamp, block.header.daaScore};
}

}  // namespace

boost::asio::awaitable<std::vector<TransactionTime>> WalletEngine::transactionTimes(std::vector<std::string> txids) {
  if (!state_.wallet) co_return std::vector<TransactionTime>{};
  if (txids.size() > kMaxTimesPerCall) txids.resize(kMaxTimesPerCall);
  BlockTimeSteps steps{
      [this](std::string txid) -> boost::asio::awaitable<std::optional<std::string>> {
        std::optional<nlohmann::json> record = co_await services_.explorerGet("/api/v1/transactions/" + txid, "transaction");
        if (!record) co_return std::nullopt;
        co_return blockHashOfTransactionRecord(*record);
      },
      [this](std::string blockHash) { return readBlockTime(state_.wallet, std::move(blockHash)); },
  };
  co_return co_await lookUpTransactionTimes(std::move(txids), state_.blockTimes, std::move(steps));
}

}  // namespace tavro::engine
