// The submit step every spend ends with, and the guard it keeps while the
// node has not told what became of a submission whose answer was lost: no
// lost answer turns into a false failure or a second payment. It owns the
// open account's lost submissions (ended by a lock), their stored record
// (lost_submission_record.h, which outlives a lock and a restart), the
// late answers a running consolidation waits for, and the node submitter.
// Used on the engine thread only.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/activity/activity_log.h"
#include "engine/node/reconnector.h"
#include "engine/spend/consolidate_run.h"
#include "engine/spend/lost_submission_record.h"
#include "engine/spend/node_submitter.h"
#include "engine/store/key_value_store.h"
#include "sdk/transaction.h"
#include "sdk/wallet.h"

namespace tavro::engine {

// What the submissions need of the rest of the wallet; the engine answers
// from its state at the moment of the call.
class SubmissionsContext {
 public:
  virtual ~SubmissionsContext() = default;
  // The SDK wallet of the current node; none before one is made.
  virtual std::shared_ptr<sdk::Wallet> sdkWallet() const = 0;
  // The open account; none while locked.
  virtual std::optional<std::string> accountId() const = 0;
  // The current or last consolidation run; none without one.
  virtual ConsolidateRun* consolidateRun() = 0;
  // Tells the watchers that something they show changed.
  virtual void changed() = 0;
  // An info line, and a warning line.
  virtual void note(const std::string& line) = 0;
  virtual void warn(const std::string& line) = 0;
};

class Submissions {
 public:
  static constexpr std::chrono::milliseconds kLateOutcomeCheckInterval{1000};

  // The submitter reconnects through `reconnector` (shared with the status
  // poll) and waits with `sleep`; a submission waits `submitTimeout` for
  // the node's answer.
  Submissions(KeyValueStore& store, ActivityLog& activity, Reconnector& reconnector, NodeSubmitter::Sleep sleep,
              std::chrono::milliseconds submitTimeout, SubmissionsContext& context);
  Submissions(const Submissions&) = delete;
  Submissions& operator=(const Submissions&) = delete;

  // The lost submissions of the open account, by id.
  const LostSubmissions& lost() const { return lost_; }
  // The outcome-unknown refusal while a lost submission is unaccounted for.
  void requireNoneLost() const;
  // Reconnects a dropped SDK wallet through the shared reconnector; false
  // without a wallet or when it is still not connected after `limit`.
  boost::asio::awaitable<bool> reconnect(std::chrono::milliseconds limit);

  // Submits a signed transaction within the submit time-out. The id is
  // computed first and `record` stored under it as unconfirmed, and the
  // signed transaction in the stored guard; then: accepted → confirmed, id
  // returned (the node's when it names one); refused → record dropped,
  // "[submit] {reason}" (node_refused); answer lost (drop, time-out,
  // garbled frame) → the node is asked again (NodeSubmitter::lookUp) and
  // the outcome is one of those two, or, when the node cannot be reached,
  // the record stays unconfirmed, new spends are refused (also after a lock
  // or a restart: the guard stays stored), the status poll keeps asking,
  // and this fails with kind outcome_unknown. `inputAddresses` are the
  // addresses of the spent coins; `runStartedAt` names the consolidation
  // run the transaction belongs to.
  boost::asio::awaitable<std::string> submit(sdk::Transaction signedTx, std::vector<std::string> inputAddresses,
                                             ActivityEntry record, std::optional<int64_t> runStartedAt);
  // Asks the node about every lost submission (one pass at a time) and
  // settles them. Run by the status poll.
  boost::asio::awaitable<void> resolve();
  // Adds the stored lost submissions of `accountId`; on adopting an account.
  void restore(const std::string& accountId);
  // Forgets the open account's lost submissions (their stored record
  // stays); on lock.
  void endSession() { lost_.clear(); }

  // Keeps asking, at most `limit`, about the lost consolidation transaction
  // `id` of the running run: whether the node has it; none when still
  // unknown.
  boost::asio::awaitable<std::optional<bool>> awaitLateOutcome(std::string id, std::chrono::milliseconds limit);
  // Forgets the late answers; when a run starts.
  void clearLateOutcomes() { lateOutcomes_.clear(); }

 private:
  // Ends the guard of one submission: out of lost_ and the stored record,
  // its activity record confirmed (accepted) or dropped.
  void settle(const LostSubmission& submission, bool accepted);
  // A consolidation transaction the node accounted for after its answer was
  // lost: handed to the running run (lateOutcomes_), or counted in the run
  // record when the run already ended.
  void countLateOutcome(const LostSubmission& lost, bool accepted);

  ActivityLog& activity_;
  NodeSubmitter submitter_;
  NodeSubmitter::Sleep sleep_;
  std::chrono::milliseconds submitTimeout_;
  SubmissionsContext& context_;
  LostSubmissionRecord record_;
  LostSubmissions lost_;
  std::map<std::string, bool> lateOutcomes_;  // id → accepted, for the running run
  bool resolving_ = false;
  // Expires with the object: coroutines check it after every wait.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavro::engine
