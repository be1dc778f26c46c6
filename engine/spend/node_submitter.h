// Handing signed transactions to the node, and finding out what became of
// one whose answer was lost (a dropped connection, a time-out, a garbled
// frame). The rules that read the node's answers are pure functions; the
// NodeSubmitter does the calls.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/coins/coin_record.h"
#include "engine/node/reconnector.h"
#include "engine/spend/lost_submission_record.h"
#include "sdk/wallet.h"

namespace tavro::engine {

// How one submission ended: the node's id, its refusal, or no answer.
struct SubmitAnswer {
  enum class Kind { Accepted, Refused, Lost } kind;
  sdk::Hash32 nodeId{};
  std::string reason;  // the refusal or the failure that lost the answer
};

// What became of a submission whose answer was lost.
enum class SubmitOutcome { Accepted, NotSent, Unknown };
struct SubmitLookup {
  SubmitOutcome outcome;
  std::string reason;  // the node's refusal or the lookup's failure
};

// The answer to submitting lost transaction `id` again, where that answer
// tells (the same transaction cannot pay twice): accepted, or refused
// because the node's mempool already names the id, means the node has it;
// no answer leaves it unknown. None: refused for a reason of its own, and
// only its inputs can tell (outcomeFromInputs).
std::optional<SubmitLookup> outcomeOfResubmission(const SubmitAnswer& again, const std::string& id);
// Refused again and still listing some of its inputs as unspent: not sent;
// every input spent: the node has it.
SubmitLookup outcomeFromInputs(const sdk::Transaction& tx, const std::vector<CoinRecord>& listed,
                               std::string refusal);

class NodeSubmitter {
 public:
  using Sleep = std::function<boost::asio::awaitable<void>(std::chrono::milliseconds)>;

  // Reconnections go through `reconnector`, shared with the status poll.
  NodeSubmitter(Reconnector& reconnector, Sleep sleep) : reconnector_(reconnector), sleep_(std::move(sleep)) {}

  // One submission, waiting at most `timeout` for the answer. A refusal is
  // an answer on a connection that is still up; anything else is lost.
  static boost::asio::awaitable<SubmitAnswer> submit(std::shared_ptr<sdk::Wallet> wallet, sdk::Transaction signedTx,
                                                     std::chrono::milliseconds timeout);
  // Whether the node has `pending`'s transaction: reconnects (10 s at
  // most), submits it once more and, when that is refused, reads its
  // inputs (20 s per call). Unknown when the node cannot be reached.
  boost::asio::awaitable<SubmitLookup> lookUp(std::shared_ptr<sdk::Wallet> wallet, LostSubmission pending);

  // Reconnects a dropped wallet (sharing a running attempt); false when it
  // is still not connected after `limit`.
  boost::asio::awaitable<bool> ensureConnected(std::shared_ptr<sdk::Wallet> wallet, std::chrono::milliseconds limit);

 private:
  Reconnector& reconnector_;
  Sleep sleep_;
  // Expires with the submitter: a lookup checks it after every wait.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavro::engine
