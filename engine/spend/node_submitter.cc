/*
 * Hands signed transactions to the node and works out what became of one whose answer was lost.
 * submit sorts any failure into a refusal or a lost answer; lookUp reconnects through the shared
 * Reconnector, submits the same transaction again and, when that is refused for some other reason,
 * lists the coins of its input addresses to see whether they are spent. The alive_ token lets a
 * lookup that outlives its submitter stop instead of touching it.
 */
#include "engine/spend/node_submitter.h"

#include <algorithm>
#include <set>

#include "engine/node/node_calls.h"
#include "engine/support/engine_error.h"
#include "engine/support/with_timeout.h"
#include "sdk/error.h"
#include "sdk/rpc/rpc_client.h"

// GCC 12 pairs the coroutine frame's aligned operator new with its sized
// delete across inlined frames and warns wrongly; Boost allocates and frees
// awaitable frames with one matching pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace tavro::engine {
namespace {

constexpr std::chrono::milliseconds kLookupReconnectLimit{10000};
constexpr std::chrono::milliseconds kLookupCallTimeout{20000};
constexpr std::chrono::milliseconds kReconnectCheckInterval{250};

// The call owns the wallet: it may outlive a caller that timed out.
boost::asio::awaitable<sdk::SubmitTransactionResponse> submitVia(std::shared_ptr<sdk::Wallet> wallet,
                                                                sdk::Transaction signedTx) {
  sdk::SubmitTransactionRequest request;
  request.transaction = std::move(signedTx);
  co_return co_await wallet->rpc().submitTransaction(std::move(request));
}

}  // namespace

std::optional<SubmitLookup> outcomeOfResubmission(const SubmitAnswer& again, const std::string& id) {
  switch (again.kind) {
    case SubmitAnswer::Kind::Accepted:
      return SubmitLookup{SubmitOutcome::Accepted, {}};
    case SubmitAnswer::Kind::Lost:
      return SubmitLookup{SubmitOutcome::Unknown, again.reason};
    case SubmitAnswer::Kind::Refused:
      break;
  }
  // A refusal whose text contains the id, such as one saying the node already holds it, means the
  // node has it; any other refusal falls through to the input check.
  if (again.reason.find(id) != std::string::npos) return SubmitLookup{SubmitOutcome::Accepted, {}};
  return std::nullopt;
}

SubmitLookup outcomeFromInputs(const sdk::Transaction& tx, const std::vector<CoinRecord>& listed,
                               std::string refusal) {
  std::set<std::string> unspent;
  // A single input still listed as unspent is enough for NotSent: with three inputs and one of
  // them still listed, the answer is NotSent.
  for (const CoinRecord& coin : listed) unspent.insert(outpointKey(coin));
  const bool inputsListed = std::any_of(tx.inputs.begin(), tx.inputs.end(), [&](const sdk::TransactionInput& input) {
    return unspent.count(outpointKey(input.previousOutpoint)) > 0;
  });
  return SubmitLookup{inputsListed ? SubmitOutcome::NotSent : SubmitOutcome::Accepted, std::move(refusal)};
}

boost::asio::awaitable<SubmitAnswer> NodeSubmitter::submit(std::shared_ptr<sdk::Wallet> wallet,
                                                           sdk::Transaction signedTx,
                                                           std::chrono::milliseconds timeout) {
  try {
    sdk::SubmitTransactionResponse answer =
        co_await withTimeout(submitVia(wallet, std::move(signedTx)), timeout, "submit");
    co_return SubmitAnswer{SubmitAnswer::Kind::Accepted, answer.transactionId, {}};
  } catch (const std::exception& failure) {
    std::string_view reason = failure.what();
    // Time-outs, dropped connections, a client that is disconnected by now, and failures whose
    // message starts with "Malformed" count as lost; the connection is checked after the failure,
    // so a refusal that arrives just before a disconnect also counts as lost.
    const bool lost = kindOf(failure) == ErrorKind::Timeout || dynamic_cast<const ConnectionLost*>(&failure) ||
                      !wallet->rpc().isConnected() || reason.starts_with("Malformed");
    co_return SubmitAnswer{lost ? SubmitAnswer::Kind::Lost : SubmitAnswer::Kind::Refused, {}, std::string(reason)};
  }
}

boost::asio::awaitable<SubmitLookup> NodeSubmitter::lookUp(std::shared_ptr<sdk::Wallet> wallet,
                                                           LostSubmission pending) {
  if (!co_await ensureConnected(wallet, kLookupReconnectLimit)) {
    co_return SubmitLookup{SubmitOutcome::Unknown, "Not connected to the node."};
  }
  // From here on nothing of the submitter is touched: it may be gone.
  SubmitAnswer again = co_await submit(wallet, pending.signedTx, kLookupCallTimeout);
  if (std::optional<SubmitLookup> told = outcomeOfResubmission(again, pending.id)) co_return *told;
  std::vector<CoinRecord> listed;
  try {
    // Lists the coins of the addresses the spent coins were on; a failed or timed-out listing
    // leaves the outcome unknown.
    listed = (co_await withTimeout(utxosVia(wallet, pending.inputAddresses), kLookupCallTimeout, "utxo-fetch")).entries;
  } catch (const std::exception& failure) {
    co_return SubmitLookup{SubmitOutcome::Unknown, failure.what()};
  }
  co_return outcomeFromInputs(pending.signedTx, listed, std::move(again.reason));
}

boost::asio::awaitable<bool> NodeSubmitter::ensureConnected(std::shared_ptr<sdk::Wallet> wallet,
                                                            std::chrono::milliseconds limit) {
  // Copied before the first wait; each check after a wait returns false once the submitter is
  // gone, before reconnector_ or sleep_ is touched again.
  std::weak_ptr<bool> alive = alive_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!wallet->rpc().isConnected()) {
    if (std::chrono::steady_clock::now() >= deadline) co_return false;
    // An attempt already running, such as one started by the status poll, is not doubled; the loop
    // polls isConnected until it ends.
    if (!reconnector_.running()) {
      try {
        // Failures are swallowed because the connection check and the deadline decide. The
        // deadline is checked only before each attempt, so one started just before it may run up
        // to `limit` past it.
        co_await withTimeout(reconnector_.attempt(wallet), limit, "connect");
      } catch (const std::exception&) {
      }
    }
    if (alive.expired()) co_return false;
    if (!wallet->rpc().isConnected()) co_await sleep_(kReconnectCheckInterval);
    if (alive.expired()) co_return false;
  }
  co_return true;
}

}  // namespace tavro::engine
