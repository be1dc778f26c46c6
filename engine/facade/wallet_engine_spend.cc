// The spend pipeline every paying operation runs: the guards, the plan
// (keys, coins, change address) and the one submit step, which never lets a
// lost answer turn into a false failure or a second payment.
#include "engine/spend/lost_submission_record.h"
#include "engine/spend/transaction_stage.h"
#include "engine/support/messages.h"
#include "engine/wallet_engine.h"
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

std::string outcomeUnknownMessage(const std::string& id, const std::string& reason) {
  return "[submit] " + reason + " The node's answer about transaction " + id +
         " was lost and it cannot be asked now. The payment is listed as unconfirmed until the wallet has "
         "checked it with the node; do not send it again meanwhile.";
}

std::string lostOutcomeRefusal(const std::string& id) {
  return "The outcome of transaction " + id +
         " is not known yet. Wait until the wallet has checked it with the node before sending again.";
}

}  // namespace

void WalletEngine::requireSpendReady() const {
  if (!state_.wallet || !state_.accountId) throw EngineError(kWalletLocked);
  requireSigningSecret();
  // Before the node check: while the node is away, the user is told why
  // sending must wait for it.
  if (!state_.lostSubmissions.empty()) {
    throw EngineError(ErrorKind::OutcomeUnknown, lostOutcomeRefusal(state_.lostSubmissions.begin()->first));
  }
  if (state_.conn != ConnectionState::Connected || !state_.synced) throw EngineError(kConnectSyncedNode);
}

void WalletEngine::requireNoSpendRunning() const {
  if (state_.txInFlight) throw EngineError(kTransactionInProgress);
  if (!state_.lostSubmissions.empty()) {
    throw EngineError(ErrorKind::OutcomeUnknown, lostOutcomeRefusal(state_.lostSubmissions.begin()->first));
  }
}

boost::asio::awaitable<WalletEngine::SpendPlan> WalletEngine::prepareSpend(bool withCoins, CoinFilter filter) {
  SpendPlan plan;
  // The secret is read before the first wait: a lock meanwhile cannot pull
  // it from under the derivation.
  plan.keys = deriveKeyMap(requireSigningSecret());
  assertDerivationMatches(plan.keys);
  if (withCoins) {
    plan.coins = co_await fetchEntries(false);
    if (filter) plan.coins = filter(std::move(plan.coins));
    if (plan.coins.empty()) throw EngineError(kNoSpendableCoins);
    std::span<const CoinRecord> inputs = plan.inputs();
    assertEntriesCovered(std::vector<CoinRecord>(inputs.begin(), inputs.end()), plan.keys);
  }
  std::optional<std::string> change = changeAddress();
  if (!change) throw EngineError(withCoins ? kNoChangeAddress : kNoChangeOrReceiveAddress);
  plan.changeAddress = *change;
  co_return plan;
}

boost::asio::awaitable<std::string> WalletEngine::submitSigned(sdk::Transaction signedTx,
                                                               std::vector<std::string> inputAddresses,
                                                               ActivityEntry record,
                                                               std::optional<int64_t> runStartedAt) {
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  if (!wallet || !state_.accountId) throw EngineError(kWalletLocked.kind, stageMessage("submit", kWalletLocked.text));
  if (!wallet->rpc().isConnected()) {
    throw EngineError(ErrorKind::NotConnected, stageMessage("submit", "Not connected to the node."));
  }
  std::weak_ptr<bool> alive = alive_;
  const std::string id = sdk::transactionIdHex(signedTx);
  // Stored before it leaves: should the process end before the answer, the
  // next unlock finds it and asks the node before any new spend. A guard
  // that cannot be stored stops the submission here.
  LostSubmission pending{id, signedTx, std::move(inputAddresses), *state_.accountId, runStartedAt};
  lostRecord_.add(pending);
  record.id = id;
  record.unconfirmed = true;
  record.spends.clear();
  for (const sdk::TransactionInput& input : signedTx.inputs) record.spends.push_back(outpointKey(input.previousOutpoint));
  activity_.log().record(record);
  emit();

  SubmitAnswer answer = co_await NodeSubmitter::submit(wallet, std::move(signedTx), config_.submitTimeout);
  if (alive.expired()) co_return id;

  if (answer.kind == SubmitAnswer::Kind::Accepted) {
    settleSubmission(pending, true);
    if (answer.nodeId != sdk::Hash32{} && sdk::toHex(answer.nodeId) != id) {
      log(LogLevel::Warning, "[wallet] the node named transaction " + id + " " + sdk::toHex(answer.nodeId));
    }
    co_return id;
  }
  if (answer.kind == SubmitAnswer::Kind::Refused) {
    settleSubmission(pending, false);
    throw EngineError(ErrorKind::NodeRefused, stageMessage("submit", answer.reason));
  }

  log(LogLevel::Warning, "[wallet] answer to transaction " + id + " lost; asking the node again");
  SubmitLookup lookup = co_await submitter_.lookUp(wallet, pending);
  if (alive.expired()) co_return id;
  if (lookup.outcome == SubmitOutcome::Unknown) {
    // Locked meanwhile: the stored entry stays and the next unlock asks.
    if (state_.accountId == pending.accountId) state_.lostSubmissions.insert_or_assign(id, std::move(pending));
    emit();
    throw EngineError(ErrorKind::OutcomeUnknown, outcomeUnknownMessage(id, answer.reason));
  }
  const bool accepted = lookup.outcome == SubmitOutcome::Accepted;
  settleSubmission(pending, accepted);
  if (!accepted) throw EngineError(ErrorKind::NodeRefused, stageMessage("submit", lookup.reason));
  co_return id;
}

void WalletEngine::settleSubmission(const LostSubmission& submission, bool accepted) {
  state_.lostSubmissions.erase(submission.id);
  lostRecord_.remove(submission.accountId, submission.id);
  if (activity_.log().settle(submission.id, accepted)) emit();
}

void WalletEngine::restoreLostSubmissions(const std::string& accountId) {
  for (auto& [id, lost] : lostRecord_.load(accountId)) state_.lostSubmissions.insert_or_assign(id, std::move(lost));
}

void WalletEngine::countLateOutcome(const LostSubmission& lost, bool accepted) {
  ConsolidateRun* run = state_.consolidateRun ? &*state_.consolidateRun : nullptr;
  if (!lost.runStartedAt || !run || run->startedAt != *lost.runStartedAt) return;
  if (run->running) {
    lateOutcomes_.insert_or_assign(lost.id, accepted);
    return;
  }
  // The run ended before the node told: its record catches up.
  if (!accepted) return;
  run->txids.push_back(lost.id);
  run->txsSubmitted += 1;
  run->feePaidTavi += TAVRO_MIN_FEE;
  if (run->txsFailed > 0) run->txsFailed -= 1;
}

boost::asio::awaitable<void> WalletEngine::resolveLostSubmissions() {
  if (resolvingLostSubmissions_ || state_.lostSubmissions.empty()) co_return;
  std::shared_ptr<sdk::Wallet> wallet = state_.wallet;
  if (!wallet) co_return;
  std::weak_ptr<bool> alive = alive_;
  resolvingLostSubmissions_ = true;
  std::vector<LostSubmission> pending;
  for (const auto& [id, lost] : state_.lostSubmissions) pending.push_back(lost);
  for (LostSubmission& lost : pending) {
    SubmitLookup lookup = co_await submitter_.lookUp(wallet, lost);
    if (alive.expired()) co_return;
    if (state_.wallet != wallet) break;  // locked or another node meanwhile
    if (lookup.outcome == SubmitOutcome::Unknown || !state_.lostSubmissions.count(lost.id)) continue;
    const bool accepted = lookup.outcome == SubmitOutcome::Accepted;
    settleSubmission(lost, accepted);
    countLateOutcome(lost, accepted);
    log(LogLevel::Info, "[wallet] transaction " + lost.id + (accepted ? " reached the node" : " was not sent"));
    emit();
  }
  resolvingLostSubmissions_ = false;
}

boost::asio::awaitable<std::optional<bool>> WalletEngine::awaitLateOutcome(std::string id,
                                                                          std::chrono::milliseconds limit) {
  std::weak_ptr<bool> alive = alive_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto told = lateOutcomes_.find(id); told != lateOutcomes_.end()) {
      const bool accepted = told->second;
      lateOutcomes_.erase(told);
      co_return accepted;
    }
    if (!state_.lostSubmissions.count(id) || std::chrono::steady_clock::now() >= deadline) co_return std::nullopt;
    co_await resolveLostSubmissions();
    if (alive.expired()) co_return std::nullopt;
    if (!lateOutcomes_.count(id)) co_await deps_.sleep(kLateOutcomeCheckInterval);
    if (alive.expired()) co_return std::nullopt;
  }
}

}  // namespace tavro::engine
