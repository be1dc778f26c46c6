/*
 * Runs a coroutine loop that settles the view's pending messages from the explorer's inference
 * results. ensure spawns at most one loop, guarded by running_. run repeats pass and waits
 * interval_ on the timer between passes, until the view is reopened, the key is gone or nothing is
 * pending. Each pass walks a snapshot of the pending list, fetches each result and then looks the
 * message up again. It then hands the result to judgeResults, with the key derived from that
 * message's seed. openEpoch ends a loop begun for an earlier opening of the view, and keyEpoch
 * ends a pass begun under an earlier key.
 */
#include "chat/pending_answers.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "chat/answer_poll.h"
#include "inference/hex_text.h"
#include "inference/sealed_envelope.h"

namespace tavro::chat {
namespace {

// The root key that opens the answers of a request sent with `seedHex`;
// zeros when the stored seed is unusable (the message then fails in time).
inference::RootKey answerKey(const ChatIdentity& key, std::string_view seedHex) {
  inference::RootKey rootKey{};
  if (std::optional<sdk::Bytes> seed = inference::tryDecodeHex(seedHex)) {
    try {
      rootKey = inference::deriveRequestRootKey(key.privateKeyHex.view(), *seed);
    } catch (const std::exception&) {
      // opens nothing
    }
  }
  return rootKey;
}

}  // namespace

namespace asio = boost::asio;
using nlohmann::json;

PendingAnswerPoll::PendingAnswerPoll(asio::any_io_executor executor, ChatView& view, PendingAnswerSteps& steps,
                                     std::chrono::milliseconds interval, std::function<int64_t()> nowMs)
    : executor_(executor),
      view_(view),
      steps_(steps),
      interval_(interval),
      nowMs_(std::move(nowMs)),
      timer_(std::move(executor)) {}

void PendingAnswerPoll::ensure() {
  if (running_ || !view_.isOpen() || !steps_.key() || !view_.anyPending()) return;
  running_ = true;
  // run receives the open epoch current at spawn time, so this loop stops once the view is opened
  // again.
  asio::co_spawn(executor_, run(view_.openEpoch()), asio::detached);
}

void PendingAnswerPoll::stop() {
  // Clearing running_ lets a later ensure spawn a loop again. The cancelled wait completes with an
  // error that run ignores.
  timer_.cancel();
  running_ = false;
}

asio::awaitable<void> PendingAnswerPoll::run(uint64_t openEpoch) {
  while (openEpoch == view_.openEpoch() && steps_.key() && view_.anyPending()) {
    co_await pass();
    // Checked again after the pass, because settling may have cleared the last pending message or
    // the view may have been reopened during the pass's awaits.
    if (openEpoch != view_.openEpoch() || !view_.anyPending()) break;
    timer_.expires_after(interval_);
    boost::system::error_code ignored;
    // The wait's error, such as a cancel from stop, is swallowed, so only the loop condition
    // decides whether to continue.
    co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
  // Only the loop of the current opening clears running_; a loop from an earlier opening leaves
  // the flag to whichever loop replaced it.
  if (openEpoch == view_.openEpoch()) running_ = false;
}

asio::awaitable<void> PendingAnswerPoll::pass() {
  // Holding the shared_ptr keeps this explorer alive across every await of the pass, even if
  // steps_ later hands out another one.
  const std::shared_ptr<ChatExplorer> explorer = steps_.explorer();
  if (!steps_.key() || !explorer) co_return;
  const uint64_t keyEpoch = steps_.keyEpoch();
  view_.setTick(nowMs_());
  steps_.viewChanged();

  // A copy of the refs: settling changes the view's list while this loop walks the snapshot.
  const std::vector<MessageRef> pending = view_.pending();
  if (pending.empty()) co_return;
  // Lost request ids are read once per pass, before any result is fetched.
  const std::set<std::string> lost = steps_.lostRequests();
  for (const MessageRef& ref : pending) {
    json result = nullptr;
    try {
      result = co_await explorer->inferenceResult(ref.messageId);
    } catch (const std::exception&) {
      // counts as no responses
    }
    // Ends the pass if the key changed during the request, so no message is judged with a key
    // other than the one the pass began with.
    if (keyEpoch != steps_.keyEpoch()) co_return;
    // The list may have changed while we waited: a deleted conversation or a
    // message already settled is left alone.
    const ChatMessage* message = view_.pendingMessage(ref);
    if (!message) continue;
    const int64_t now = nowMs_();
    const inference::RootKey rootKey = answerKey(*steps_.key(), message->seedHex);
    PollOutcome outcome =
        judgeResults(result, rootKey.span(), message->id, message->sentAt, now, lost.count(message->id) > 0);
    // settle returns whether the message changed; only then is the list saved and pushed.
    if (view_.settle(ref, std::move(outcome), now)) steps_.listChanged();
  }
}

}  // namespace tavro::chat
