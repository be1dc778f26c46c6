/*
 * Checks the two rules that settle a submission whose node answer was lost. outcomeOfResubmission
 * reads the answer to a second submit, and uses the transaction id to recognise a refusal that
 * names this very transaction. outcomeFromInputs instead looks at whether the transaction's inputs
 * are still among the wallet's coins. The first returns no value exactly when only the inputs can
 * decide.
 */
#include "engine/spend/node_submitter.h"

#include <gtest/gtest.h>

namespace tavro::engine {
namespace {

// A fixed transaction id, passed to every case; the mempool refusal embeds it in its text so that
// the refusal names the same transaction.
constexpr char kId[] = "5a1f00d3c0ffee";

TEST(LostSubmissionRules, TheSecondAnswerTellsWhenItCan) {
  struct Case {
    const char* name;
    SubmitAnswer again;
    std::optional<SubmitOutcome> outcome;  // none: only the inputs can tell
  };
  const Case cases[] = {
      {"accepted again", {SubmitAnswer::Kind::Accepted, {}, ""}, SubmitOutcome::Accepted},
      {"lost again", {SubmitAnswer::Kind::Lost, {}, "timeout after 20000ms (submit)"}, SubmitOutcome::Unknown},
      {"refused: the mempool names it",
       {SubmitAnswer::Kind::Refused, {}, std::string("transaction ") + kId + " is already in the mempool"},
       SubmitOutcome::Accepted},
      {"refused for another reason", {SubmitAnswer::Kind::Refused, {}, "fee too low"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // A refusal that names kId as already in the mempool counts as accepted, since the node
    // already holds it. A refusal for any other reason gives no value.
    std::optional<SubmitLookup> told = outcomeOfResubmission(c.again, kId);
    ASSERT_EQ(told.has_value(), c.outcome.has_value()) << c.name;
    if (!told) continue;
    EXPECT_EQ(told->outcome, *c.outcome) << c.name;
    // The reason is checked only for Unknown, where the second answer's own text (here the
    // timeout) must be carried through unchanged.
    if (told->outcome == SubmitOutcome::Unknown) {
      EXPECT_EQ(told->reason, c.again.reason) << c.name;
    }
  }
}

// outcomeFromInputs compares each input's outpoint with the listed coins. If any input is still
// listed, the transaction was not sent and the given refusal text becomes the reason. Otherwise it
// counts as accepted.
TEST(LostSubmissionRules, RefusedWithAnInputStillUnspentWasNotSent) {
  // The outpoint differs only in the first byte of its transaction id and in its index, which is
  // enough to tell coins apart here.
  auto outpoint = [](uint8_t tx, uint32_t index) {
    sdk::Outpoint point;
    point.transactionId[0] = tx;
    point.index = index;
    return point;
  };
  auto coinAt = [](sdk::Outpoint point) {
    CoinRecord coin;
    coin.outpoint = point;
    return coin;
  };
  sdk::Transaction tx;
  for (uint32_t index : {0u, 1u}) {
    sdk::TransactionInput input;
    input.previousOutpoint = outpoint(1, index);
    tx.inputs.push_back(input);
  }

  // Input (1,1) is still a listed coin, so one unspent input is enough for NotSent. The coin (2,0)
  // matches no input.
  SubmitLookup oneLeft = outcomeFromInputs(tx, {coinAt(outpoint(1, 1)), coinAt(outpoint(2, 0))}, "fee too low");
  EXPECT_EQ(oneLeft.outcome, SubmitOutcome::NotSent);
  EXPECT_EQ(oneLeft.reason, "fee too low");
  // Same transaction, other index, or another transaction's coin: all spent.
  EXPECT_EQ(outcomeFromInputs(tx, {coinAt(outpoint(1, 2)), coinAt(outpoint(2, 1))}, "").outcome,
            SubmitOutcome::Accepted);
  // With no coins listed at all, no input can be unspent, so the result is Accepted.
  EXPECT_EQ(outcomeFromInputs(tx, {}, "").outcome, SubmitOutcome::Accepted);
}

}  // namespace
}  // namespace tavro::engine
