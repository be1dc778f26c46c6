/*
 * Carries each signed transaction to the node while keeping a stored guard, so that an answer lost
 * on the way never leads to a second payment. submit stores the guard and an unconfirmed activity
 * record first. It then settles on an accepted or refused answer, or asks the node again through
 * the submitter's lookUp. An outcome that is still unknown keeps the entry in lost_, and
 * requireNoneLost turns that entry into a refusal of new spends. resolve, run by the status poll,
 * retries the lost entries and passes consolidation outcomes to countLateOutcome, whose late
 * answers awaitLateOutcome polls; every coroutine checks the weak alive_ handle after each wait.
 */
#include "engine/spend/submissions.h"

#include "engine/spend/payment_transaction.h"
#include "engine/spend/transaction_stage.h"
#include "engine/support/engine_error.h"
#include "engine/support/messages.h"
#include "sdk/hex.h"
#include "sdk/rpc/rpc_client.h"

// GCC 12 pairs the coroutine frame's aligned operator new with its sized
// delete across inlined frames and warns wrongly; Boost allocates and frees
// awaitable frames with one matching pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace tavro::engine {
namespace {

// Text for a submission whose answer and follow-up lookup both failed; it adds the submit label
// itself and keeps the first answer's reason.
std::string outcomeUnknownMessage(const std::string& id, const std::string& reason) {
  return "[submit] " + reason + " The node's answer about transaction " + id +
         " was lost and it cannot be asked now. The payment is listed as unconfirmed until the wallet has "
         "checked it with the node; do not send it again meanwhile.";
}

// The refusal requireNoneLost throws while any lost entry remains.
std::string lostOutcomeRefusal(const std::string& id) {
  return "The outcome of transaction " + id +
         " is not known yet. Wait until the wallet has checked it with the node before sending again.";
}

}  // namespace

// submitter_ is declared before sleep_, so it copies `sleep` before sleep_ moves it; reordering
// those members would hand the submitter a moved-from callable.
Submissions::Submissions(KeyValueStore& store, ActivityLog& activity, Reconnector& reconnector,
                         NodeSubmitter::Sleep sleep, std::chrono::milliseconds submitTimeout,
                         SubmissionsContext& context)
    : activity_(activity),
      submitter_(reconnector, sleep),
      sleep_(std::move(sleep)),
      submitTimeout_(submitTimeout),
      context_(context),
      record_(store, [this](const std::string& line) { context_.warn(line); }) {}

// A wallet that does not exist yet counts as not connected; otherwise the shared submitter does
// the waiting.
boost::asio::awaitable<bool> Submissions::reconnect(std::chrono::milliseconds limit) {
  std::shared_ptr<sdk::Wallet> wallet = context_.sdkWallet();
  if (!wallet) co_return false;
  co_return co_await submitter_.ensureConnected(std::move(wallet), limit);
}

void Submissions::requireNoneLost() const {
  // Names one lost id, the first the container yields, even when several are lost.
  if (!lost_.empty()) throw EngineError(ErrorKind::OutcomeUnknown, lostOutcomeRefusal(lost_.begin()->first));
}

boost::asio::awaitable<std::string> Submissions::submit(sdk::Transaction signedTx,
                                                        std::vector<std::string> inputAddresses, ActivityEntry record,
                                                        std::optional<int64_t> runStartedAt) {
  std::shared_ptr<sdk::Wallet> wallet = context_.sdkWallet();
  const std::optional<std::string> accountId = context_.accountId();
  // Both checks run before anything is stored, so a locked or offline wallet leaves no guard and
  // no activity record behind.
  if (!wallet || !accountId) throw EngineError(kWalletLocked.kind, stageMessage("submit", kWalletLocked.text));
  if (!wallet->rpc().isConnected()) {
    throw EngineError(ErrorKind::NotConnected, stageMessage("submit", "Not connected to the node."));
  }
  // Taken before the first co_await; after each wait, an expired handle means the object is gone
  // and no member may be touched.
  std::weak_ptr<bool> alive = alive_;
  const std::string id = sdk::transactionIdHex(signedTx);
  // Stored before it leaves: should the process end before the answer, the
  // next unlock finds it and asks the node before any new spend. A guard
  // that cannot be stored stops the submission here.
  LostSubmission pending{id, signedTx, std::move(inputAddresses), *accountId, runStartedAt};
  record_.add(pending);
  record.id = id;
  record.unconfirmed = true;
  // The spent outpoints are rebuilt from the signed inputs, replacing whatever the caller put in
  // the record.
  record.spends.clear();
  for (const sdk::TransactionInput& input : signedTx.inputs) record.spends.push_back(outpointKey(input.previousOutpoint));
  activity_.record(record);
  context_.changed();

  // signedTx is moved away here; `pending` still holds its own copy, which lookUp needs if the
  // answer is lost.
  SubmitAnswer answer = co_await NodeSubmitter::submit(wallet, std::move(signedTx), submitTimeout_);
  if (alive.expired()) co_return id;

  if (answer.kind == SubmitAnswer::Kind::Accepted) {
    settle(pending, true);
    // A node id that is set and differs from the computed one only raises a warning; the computed
    // id is still what is returned.
    if (answer.nodeId != sdk::Hash32{} && sdk::toHex(answer.nodeId) != id) {
      context_.warn("[wallet] the node named transaction " + id + " " + sdk::toHex(answer.nodeId));
    }
    co_return id;
  }
  if (answer.kind == SubmitAnswer::Kind::Refused) {
    // settle(false) drops the guard and the activity record before the refusal is thrown.
    settle(pending, false);
    throw EngineError(ErrorKind::NodeRefused, stageMessage("submit", answer.reason));
  }

  context_.warn("[wallet] answer to transaction " + id + " lost; asking the node again");
  SubmitLookup lookup = co_await submitter_.lookUp(wallet, pending);
  if (alive.expired()) co_return id;
  if (lookup.outcome == SubmitOutcome::Unknown) {
    // Locked meanwhile: the stored entry stays and the next unlock asks.
    if (context_.accountId() == pending.accountId) lost_.insert_or_assign(id, std::move(pending));
    // The watchers are told even when the entry was not re-added, and the error keeps the first
    // answer's reason rather than the lookup's.
    context_.changed();
    throw EngineError(ErrorKind::OutcomeUnknown, outcomeUnknownMessage(id, answer.reason));
  }
  const bool accepted = lookup.outcome == SubmitOutcome::Accepted;
  // A lookup outcome settles exactly as a direct answer would have.
  settle(pending, accepted);
  if (!accepted) throw EngineError(ErrorKind::NodeRefused, stageMessage("submit", lookup.reason));
  co_return id;
}

// Clears the in-memory entry, then the stored guard, then the activity record; the watchers are
// told only when the activity log reports a change.
void Submissions::settle(const LostSubmission& submission, bool accepted) {
  lost_.erase(submission.id);
  record_.remove(submission.accountId, submission.id);
  if (activity_.settle(submission.id, accepted)) context_.changed();
}

void Submissions::restore(const std::string& accountId) {
  // insert_or_assign lets a repeated restore overwrite entries instead of failing on them.
  for (auto& [id, lost] : record_.load(accountId)) lost_.insert_or_assign(id, std::move(lost));
}

void Submissions::countLateOutcome(const LostSubmission& lost, bool accepted) {
  ConsolidateRun* run = context_.consolidateRun();
  // Only a transaction whose runStartedAt matches the current run's startedAt counts; any other
  // transaction is ignored.
  if (!lost.runStartedAt || !run || run->startedAt != *lost.runStartedAt) return;
  if (run->running) {
    // A running run learns the outcome through awaitLateOutcome, which consumes this entry.
    lateOutcomes_.insert_or_assign(lost.id, accepted);
    return;
  }
  // The run ended before the node told: its record catches up.
  if (!accepted) return;
  run->txids.push_back(lost.id);
  run->txsSubmitted += 1;
  // The fee is counted as TAVRO_MIN_FEE, adding 30,000,000 tavi per late transaction. txsFailed is
  // lowered only while positive, so it never wraps below zero.
  run->feePaidTavi += TAVRO_MIN_FEE;
  if (run->txsFailed > 0) run->txsFailed -= 1;
}

boost::asio::awaitable<void> Submissions::resolve() {
  // A second caller during a pass returns at once; resolving_ is cleared only at the end of the
  // pass.
  if (resolving_ || lost_.empty()) co_return;
  std::shared_ptr<sdk::Wallet> wallet = context_.sdkWallet();
  if (!wallet) co_return;
  std::weak_ptr<bool> alive = alive_;
  resolving_ = true;
  std::vector<LostSubmission> pending;
  // Copies are iterated because settle erases from lost_ during the loop.
  for (const auto& [id, lost] : lost_) pending.push_back(lost);
  for (LostSubmission& lost : pending) {
    SubmitLookup lookup = co_await submitter_.lookUp(wallet, lost);
    if (alive.expired()) co_return;
    // A wallet that was locked or replaced ends the pass; the remaining entries wait for the next
    // pass.
    if (context_.sdkWallet() != wallet) break;  // locked or another node meanwhile
    // Skips outcomes that are still unknown and entries that another path, such as submit, settled
    // during the wait.
    if (lookup.outcome == SubmitOutcome::Unknown || !lost_.count(lost.id)) continue;
    const bool accepted = lookup.outcome == SubmitOutcome::Accepted;
    settle(lost, accepted);
    countLateOutcome(lost, accepted);
    context_.note("[wallet] transaction " + lost.id + (accepted ? " reached the node" : " was not sent"));
    context_.changed();
  }
  resolving_ = false;
}

boost::asio::awaitable<std::optional<bool>> Submissions::awaitLateOutcome(std::string id,
                                                                         std::chrono::milliseconds limit) {
  std::weak_ptr<bool> alive = alive_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // A late answer is consumed once: it is erased as it is returned.
    if (auto told = lateOutcomes_.find(id); told != lateOutcomes_.end()) {
      const bool accepted = told->second;
      lateOutcomes_.erase(told);
      co_return accepted;
    }
    // Gives up when the entry is no longer lost without a handed-over answer, or when the limit
    // has passed.
    if (!lost_.count(id) || std::chrono::steady_clock::now() >= deadline) co_return std::nullopt;
    // Returns at once if another pass is running; the sleep below then paces the loop.
    co_await resolve();
    if (alive.expired()) co_return std::nullopt;
    // Sleeps only when this round brought no answer, so a limit of 5000 ms allows about five
    // rounds at the 1000 ms interval.
    if (!lateOutcomes_.count(id)) co_await sleep_(kLateOutcomeCheckInterval);
    if (alive.expired()) co_return std::nullopt;
  }
}

}  // namespace tavro::engine
