/*
 * Reads the node's block DAG for the inference operations. It gets the sink hash, walks pages
 * forward from a cursor looking for the response transaction that names a request, and walks back
 * from the sink gathering escrow keys from coinbase payloads. Each node call goes through
 * withTimeout with kNodeReadTimeout. Each step asks WalletSource for the wallet again, so a lock
 * or a change of wallet ends a walk between reads.
 */
#include "engine/ai/chain_reads.h"

#include <algorithm>

#include "engine/support/engine_error.h"
#include "engine/support/messages.h"
#include "engine/support/with_timeout.h"
#include "inference/coinbase_tags.h"
#include "inference/hex_text.h"
#include "sdk/hex.h"
#include "sdk/rpc/rpc_client.h"

namespace tavro::engine {
namespace {

// The calls own the wallet: they may outlive a caller that timed out.
boost::asio::awaitable<sdk::GetBlockDagInfoResponse> dagInfoVia(std::shared_ptr<sdk::Wallet> wallet) {
  co_return co_await wallet->rpc().getBlockDagInfo();
}

// One page of blocks after `lowHash` (none: the node chooses).
boost::asio::awaitable<sdk::GetBlocksResponse> blocksAfter(std::shared_ptr<sdk::Wallet> wallet,
                                                           std::optional<sdk::Hash32> lowHash) {
  // Transactions must be included, because findResponse looks for the response in their payloads.
  sdk::GetBlocksRequest request;
  request.lowHash = lowHash;
  request.includeBlocks = true;
  request.includeTransactions = true;
  co_return co_await wallet->rpc().getBlocks(std::move(request));
}

boost::asio::awaitable<sdk::GetBlockResponse> blockVia(std::shared_ptr<sdk::Wallet> wallet, sdk::Hash32 hash) {
  sdk::GetBlockRequest request;
  request.hash = hash;
  request.includeTransactions = true;
  co_return co_await wallet->rpc().getBlock(std::move(request));
}

// The response in `page` naming `wanted` (lower-case hex), if any.
std::optional<inference::InferenceResult> findResponse(const sdk::GetBlocksResponse& page,
                                                       const std::string& wanted) {
  for (const sdk::RpcBlock& block : page.blocks) {
    for (const sdk::Transaction& tx : block.transactions) {
      // Only transactions on the AI response subnetwork are parsed, with the payload handed over
      // as hex.
      if (tx.subnetworkId != sdk::kAiResponseSubnetworkId) continue;
      std::optional<inference::InferenceResult> parsed = inference::parseInferenceResult(sdk::toHex(tx.payload));
      if (parsed && parsed->requestHashHex == wanted) return parsed;
    }
  }
  return std::nullopt;
}

// The block walked to next: the selected parent, else the first level-0
// parent.
std::optional<sdk::Hash32> parentOf(const sdk::RpcBlock& block) {
  if (block.verboseData.selectedParentHash) return block.verboseData.selectedParentHash;
  if (!block.header.parentsByLevel.empty() && !block.header.parentsByLevel[0].empty()) {
    return block.header.parentsByLevel[0][0];
  }
  return std::nullopt;
}

}  // namespace

boost::asio::awaitable<std::optional<sdk::Hash32>> sinkHashOf(std::shared_ptr<sdk::Wallet> wallet) {
  if (!wallet) throw EngineError(kWalletLocked);
  sdk::GetBlockDagInfoResponse info = co_await withTimeout(dagInfoVia(wallet), kNodeReadTimeout, "getBlockDagInfo");
  co_return info.sink;
}

boost::asio::awaitable<ResponseSearch> findInferenceResponse(WalletSource currentWallet, std::string requestHashHex,
                                                            std::string cursorHash, size_t maxPages) {
  // The request hash is lower-cased once, so hex given in upper case still matches.
  const std::string wanted = inference::asciiLower(requestHashHex);
  std::string cursor = std::move(cursorHash);
  for (size_t page = 0; page < maxPages; ++page) {
    std::optional<sdk::Hash32> lowHash;
    // An empty cursor leaves lowHash unset, and the node picks the start. A cursor that does not
    // decode to exactly 32 bytes ends the walk with the cursor unchanged.
    if (!cursor.empty()) {
      std::optional<sdk::Bytes> decoded = inference::tryDecodeHex(cursor);
      if (!decoded || decoded->size() != 32) break;  // no node knows such a block
      lowHash.emplace();
      std::copy(decoded->begin(), decoded->end(), lowHash->begin());
    }
    // Read again for every page, so a lock between pages stops the walk with the cursor reached so
    // far.
    std::shared_ptr<sdk::Wallet> wallet = currentWallet();
    if (!wallet) break;
    sdk::GetBlocksResponse blocks;
    std::optional<bool> refused;  // set when the page could not be read
    try {
      blocks = co_await withTimeout(blocksAfter(wallet, lowHash), kNodeReadTimeout, "getBlocks");
    } catch (const std::exception& failure) {
      // refused is true only for a failure other than a timeout while the connection is still up,
      // meaning the node answered. A timeout or a lost connection sets it false.
      refused = kindOf(failure) != ErrorKind::Timeout && wallet->rpc().isConnected();
    }
    if (refused) {
      // A node that answers but does not know the cursor (a block it never
      // had, or dropped once its selected chain moved on) is walked again
      // from where it chooses; any other failure ends the walk.
      if (!*refused || cursor.empty()) break;
      cursor.clear();
      continue;
    }
    if (std::optional<inference::InferenceResult> found = findResponse(blocks, wanted)) {
      // The returned cursor is the one this page started after, so a later search reads the
      // matching page again.
      co_return ResponseSearch{std::move(found), cursor};
    }
    // An empty page, or one whose last block equals the cursor, means the node has nothing newer,
    // and the cursor stays for the next poll.
    if (blocks.blockHashes.empty()) break;
    std::string last = sdk::toHex(blocks.blockHashes.back());
    if (last == inference::asciiLower(cursor)) break;
    cursor = last;
  }
  // Running out of pages returns the last page's final block, so the next call carries on from
  // there.
  co_return ResponseSearch{std::nullopt, cursor};
}

boost::asio::awaitable<std::vector<std::string>> scanEscrowKeys(WalletSource currentWallet, std::string modelIdHex,
                                                               EscrowScanOptions options) {
  std::vector<std::string> keys;
  // A sink of none skips the loop and yields no keys.
  std::optional<sdk::Hash32> hash = co_await sinkHashOf(currentWallet());
  // Three bounds end the walk: blocks walked, a hash to walk to, and keys collected. With want 5,
  // it stops at the fifth distinct key even if maxBlocks remain.
  for (size_t walked = 0; walked < options.maxBlocks && hash && keys.size() < options.want; ++walked) {
    std::shared_ptr<sdk::Wallet> wallet = currentWallet();
    if (!wallet) break;
    sdk::GetBlockResponse answer;
    try {
      answer = co_await withTimeout(blockVia(wallet, *hash), kNodeReadTimeout, "getBlock");
    } catch (const std::exception&) {
      break;
    }
    const sdk::RpcBlock& block = answer.block;
    // Only the block's first transaction is checked, and only when it carries a payload.
    if (!block.transactions.empty() && !block.transactions.front().payload.empty()) {
      std::optional<std::string> key =
          inference::escrowKeyIfCapable(sdk::toHex(block.transactions.front().payload), modelIdHex);
      // Duplicates are dropped, so a key announced in many blocks counts once toward want.
      if (key && std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
    }
    // A block with no parent yields none, which ends the loop.
    hash = parentOf(block);
  }
  co_return keys;
}

}  // namespace tavro::engine
