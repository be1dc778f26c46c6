// The chat's pure session rules: readiness, the cohort cache, what a poll
// makes of a message's results, and how answers are shown.
#include <gtest/gtest.h>

#include "chat/answer_poll.h"
#include "chat/answer_text.h"
#include "chat/chat_explorer.h"
#include "chat/send_rules.h"
#include "inference/sealed_envelope.h"
#include "sdk/hex.h"

namespace tavro::chat {
namespace {

using nlohmann::json;

// Tests the chat's side-effect-free session rules through table cases. sendRefusal checks
// readiness in a fixed order and reports the first refusal with its error kind. rememberCohorts
// and recipientsForSend keep per-tier miner keys for a limited time. judgeResults turns a poll of
// sealed responses into an answer, a wait or a failure. The answer-text helpers correct tickers,
// spot cut answers, format durations and cap long answers. The two 64-character keys here are two
// distinct miner keys.
const std::string kKeyA(64, 'a');
const std::string kKeyB(64, 'b');

// Builds a readiness that passes every check, so each case below changes one field and meets the
// refusal it targets.
SendReadiness ready() {
  SendReadiness r;
  r.hasKey = true;
  r.message = "hello";
  r.networkId = "testnet-10";
  // Equal to the activation height on this network; the case with one less is refused.
  r.nodeDaa = 6'000;
  r.tierMiners = 2;
  r.modelName = "Qwen3.8-27B";
  r.costTavi = 230'000'000;
  // One tavi above the cost, because a balance equal to the cost is refused; 230,000,000 tavi
  // shows as 2.3 TVO.
  r.matureTavi = 230'000'001;
  return r;
}

TEST(SendReadinessRules, RefusalsInOrderAndTheBalanceMustExceedTheCost) {
  struct Case {
    const char* name;
    std::function<void(SendReadiness&)> change;
    std::optional<std::string> refusal;
    // The activation refusals keep this default kind, Failed.
    engine::ErrorKind kind = engine::ErrorKind::Failed;
  };
  const std::vector<Case> cases = {
      {"ready", [](SendReadiness&) {}, std::nullopt},
      {"no key: the key error with its kind",
       [](SendReadiness& r) {
         r.hasKey = false;
         r.keyError = "No recovery phrase is stored for this wallet.";
         r.keyErrorKind = engine::ErrorKind::NotFound;
       },
       "No recovery phrase is stored for this wallet.", engine::ErrorKind::NotFound},
      {"no key, no reason: locked", [](SendReadiness& r) { r.hasKey = false; }, "Wallet is locked.",
       engine::ErrorKind::Locked},
      {"blank message", [](SendReadiness& r) { r.message = " \n\t"; }, "Type a message first.",
       engine::ErrorKind::InvalidInput},
      {"a send under way", [](SendReadiness& r) { r.sending = true; },
       "Another transaction is already in progress. Please wait.", engine::ErrorKind::Busy},
      {"before activation", [](SendReadiness& r) { r.nodeDaa = 5'999; },
       "Private inference activates at DAA 6,000 (now 5,999)."},
      {"other network never activates", [](SendReadiness& r) { r.networkId = "simnet"; r.nodeDaa = 12; },
       "Private inference activates at DAA 9,007,199,254,740,991 (now 12)."},
      {"miners unknown", [](SendReadiness& r) { r.tierMiners.reset(); },
       "No miner is serving Qwen3.8-27B right now. Pick another model or try again in a moment.",
       engine::ErrorKind::NotFound},
      {"no miner", [](SendReadiness& r) { r.tierMiners = 0; },
       "No miner is serving Qwen3.8-27B right now. Pick another model or try again in a moment.",
       engine::ErrorKind::NotFound},
      {"balance equal to the cost", [](SendReadiness& r) { r.matureTavi = 230'000'000; },
       "Balance too low: a message costs 2.3 TVO.", engine::ErrorKind::InvalidInput},
      {"a continuation does not look at the balance",
       [](SendReadiness& r) { r.matureTavi = 0; r.continuation = true; }, std::nullopt},
  };
  // Each case starts from a fresh ready() copy so no change carries over to the next case.
  for (const Case& c : cases) {
    SendReadiness r = ready();
    c.change(r);
    const std::optional<engine::EngineError> refusal = sendRefusal(r);
    ASSERT_EQ(refusal.has_value(), c.refusal.has_value()) << c.name;
    if (!refusal) continue;
    EXPECT_EQ(refusal->what(), *c.refusal) << c.name;
    EXPECT_EQ(refusal->kind(), c.kind) << c.name;
  }
}

// Builds a provider list in the shape rememberCohorts, recipientsForSend and minerCountsByTier
// read: per-tier escrow keys under "cohort" and under "window".
json providers(std::vector<std::pair<int, std::string>> cohort, std::vector<std::pair<int, std::string>> window = {}) {
  json list = {{"cohort", json::array()}, {"window", json::array()}};
  for (auto& [tier, key] : cohort) list["cohort"].push_back({{"tier", tier}, {"escrow_pubkey", key}});
  for (auto& [tier, key] : window) list["window"].push_back({{"tier", tier}, {"escrow_pubkey", key}});
  return list;
}

TEST(CohortCache, ACachedCohortServesForUnderFiveMinutes) {
  CohortCache cache;
  // Remembered at time 0 ms, with tier 3 holding one cohort key and one window key.
  rememberCohorts(cache, providers({{3, kKeyA}}, {{3, kKeyB}}), 0);
  const json empty = providers({});
  // A fresh list with no cohort at 240,000 ms, four minutes later, falls back to the cache.
  std::optional<TierRecipients> at4 = recipientsForSend(cache, empty, 3, 240'000);
  ASSERT_TRUE(at4);
  EXPECT_EQ(at4->cohort, std::vector<std::string>{kKeyA});
  EXPECT_EQ(at4->window, std::vector<std::string>{kKeyB});
  // At 300,000 ms, exactly five minutes, the cached entry has expired.
  EXPECT_FALSE(recipientsForSend(cache, empty, 3, 300'000));
  EXPECT_FALSE(recipientsForSend(cache, empty, 2, 0)) << "another tier has no cache";

  // A fresh cohort wins and renews the cache.
  std::optional<TierRecipients> fresh = recipientsForSend(cache, providers({{3, kKeyB}}), 3, 400'000);
  // A non-empty fresh cohort at 400,000 ms is used and restarts the cache clock, so at 650,000 ms,
  // 250,000 ms later, the cache still serves.
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->cohort, std::vector<std::string>{kKeyB});
  EXPECT_TRUE(recipientsForSend(cache, empty, 3, 650'000));
}

TEST(CohortCache, TwoEntriesWithOneKeyCountAsOneMiner) {
  // Miners are counted by distinct key per tier: tier 1 has three entries but only two keys.
  const auto counts = minerCountsByTier(providers({{1, kKeyA}, {1, kKeyA}, {1, kKeyB}, {4, kKeyA}}));
  EXPECT_EQ(counts[1], 2u);
  EXPECT_EQ(counts[4], 1u);
  // A tier that never appears reads as zero.
  EXPECT_EQ(counts[0], 0u);
}

// Shares one request id, one miner key and one request root key, so answers sealed here open under
// judgeResults.
class AnswerPoll : public ::testing::Test {
 protected:
  const std::string requestId = std::string(62, '0') + "7a";
  // The miner is the hex x-only public key of a fixed private key, the form used for
  // responder_pubkey.
  const std::string miner = sdk::toHex(sdk::PrivateKey(std::string(63, '0') + "5").xOnlyPublicKey());
  inference::RootKey root = inference::deriveRequestRootKey(std::string(63, '0') + "9", std::vector<uint8_t>(36, 1));

  std::string sealedAnswer(std::string_view text) {
    return sdk::toHex(inference::sealInferenceResponse(root.span(), requestId, miner, text));
  }
  // The request counts as sent at 1,000 ms and is polled sinceSent later, so the deadline cases
  // depend only on elapsed time.
  PollOutcome judge(const json& result, int64_t sinceSent, bool requestLost = false) {
    return judgeResults(result, root.span(), requestId, 1'000, 1'000 + sinceSent, requestLost);
  }
};

TEST_F(AnswerPoll, TheFirstResponseThatOpensIsTheAnswer) {
  // The first body is hex that does not open as a sealed answer, so it is skipped; the second
  // opens and wins over the third.
  const json result = {{"sealed_responses",
                        {{{"responder_pubkey", miner}, {"body", "6e6f7065"}},
                         {{"responder_pubkey", miner}, {"body", sealedAnswer("Guten Tag")}},
                         {{"responder_pubkey", miner}, {"body", sealedAnswer("second")}}}}};
  const PollOutcome outcome = judge(result, 5'000);
  EXPECT_EQ(outcome.kind, PollOutcome::Kind::Answered);
  EXPECT_EQ(outcome.answer, "Guten Tag");
  EXPECT_EQ(outcome.responder, miner);
}

TEST_F(AnswerPoll, FifteenMinutesWithoutAnAnswerThatOpens) {
  // 400 plain bytes written as hex are valid hex but not a sealed response, so the failure quotes
  // only their first 300 characters.
  const std::string longReply(400, 'x');
  const json unopenable = {{"sealed_responses", {{{"responder_pubkey", miner}, {"body", sdk::toHex(std::span(
      reinterpret_cast<const uint8_t*>(longReply.data()), longReply.size()))}}}}};
  // A body that is not hex gives no reply text, so the failure shows a question mark.
  const json notHex = {{"sealed_responses", {{{"responder_pubkey", miner}, {"body", "zz"}}}}};
  struct Case {
    const char* name;
    json result;
    int64_t sinceSent;
    PollOutcome::Kind kind;
    std::string error;
  };
  // The deadline is 900,000 ms, fifteen minutes: at that point the poll still waits, and one
  // millisecond later it fails.
  const std::vector<Case> cases = {
      {"nothing yet", json::object(), 899'999, PollOutcome::Kind::Waiting, ""},
      {"exactly 15 minutes still waits", json::object(), 900'000, PollOutcome::Kind::Waiting, ""},
      {"no response after 15 minutes", json::object(), 900'001, PollOutcome::Kind::Failed, "No miner answered in time."},
      {"a failed read counts as no response", nullptr, 900'001, PollOutcome::Kind::Failed, "No miner answered in time."},
      {"a reply that does not open waits", unopenable, 600'000, PollOutcome::Kind::Waiting, ""},
      {"then quotes its first 300 characters", unopenable, 900'001, PollOutcome::Kind::Failed,
       "No answer could be opened. A miner replied: " + std::string(300, 'x')},
      {"a body that is not hex leaves no reply", notHex, 900'001, PollOutcome::Kind::Failed,
       "No answer could be opened. A miner replied: ?"},
      {"sealed_responses of the wrong type", json{{"sealed_responses", "many"}}, 900'001, PollOutcome::Kind::Failed,
       "No miner answered in time."},
  };
  for (const Case& c : cases) {
    const PollOutcome outcome = judge(c.result, c.sinceSent);
    EXPECT_EQ(outcome.kind, c.kind) << c.name;
    EXPECT_EQ(outcome.error, c.error) << c.name;
  }
}

// A request that lost to a conflicting spend will not be answered: its
// message fails at the first poll that knows, unless an answer opened.
TEST_F(AnswerPoll, ARequestLostToAConflictFailsAtOnceUnlessAnswered) {
  // One answer that opens is enough to outweigh a lost request.
  const json answered = {{"sealed_responses", {{{"responder_pubkey", miner}, {"body", sealedAnswer("Lima")}}}}};
  const json unopenable = {{"sealed_responses", {{{"responder_pubkey", miner}, {"body", "6e6f7065"}}}}};
  struct Case {
    const char* name;
    json result;
    bool lost;
    PollOutcome::Kind kind;
  };
  const std::vector<Case> cases = {
      {"lost, nothing yet", json::object(), true, PollOutcome::Kind::Failed},
      {"lost, a reply that does not open", unopenable, true, PollOutcome::Kind::Failed},
      {"lost, a failed read", nullptr, true, PollOutcome::Kind::Failed},
      {"lost but answered", answered, true, PollOutcome::Kind::Answered},
      {"standing, nothing yet", json::object(), false, PollOutcome::Kind::Waiting},
  };
  for (const Case& c : cases) {
    // Polled at 2,000 ms, long before the deadline, so any failure comes from the lost flag alone
    // and carries kRequestNotConfirmed.
    const PollOutcome outcome = judge(c.result, 2'000, c.lost);
    EXPECT_EQ(outcome.kind, c.kind) << c.name;
    EXPECT_EQ(outcome.error, c.kind == PollOutcome::Kind::Failed ? kRequestNotConfirmed : "") << c.name;
  }
}

TEST(AnswerText, TickerCorrection) {
  // Hyphenated or misspelt tickers such as TOV, TVVO, TTBO and TAVO become TVO or TTVO. Other
  // capital words like TO, TV, TWO, TVA and TUV stay as they are, as do words touching letters or
  // digits and mixed-case words.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Fees are paid in T-V-O.", "Fees are paid in TVO."},
      {"Test coins are T-T-V-O here", "Test coins are TTVO here"},
      {"Stake 5 TOV or 3 TVVO", "Stake 5 TVO or 3 TVO"},
      {"TTBO on the test network", "TTVO on the test network"},
      {"TAVO, TVO and TTVO", "TVO, TVO and TTVO"},
      {"Go TO the TV and add TWO TVA TUV", "Go TO the TV and add TWO TVA TUV"},
      {"xTOVx and TOV2 touch letters or digits", "xTOVx and TOV2 touch letters or digits"},
      {"Tov is not all capitals", "Tov is not all capitals"},
  };
  for (const auto& [answer, shown] : cases) EXPECT_EQ(correctTicker(answer), shown) << answer;
}

TEST(AnswerText, LooksCutAndDurations) {
  // Four words against a cap of 8 is half the cap with no closing mark, so the answer looks cut;
  // three words are under half.
  EXPECT_TRUE(looksCut("one two three four", 8));
  EXPECT_FALSE(looksCut("one two three", 8)) << "fewer words than half the cap";
  // Any of these closing marks, even when followed by trailing white space, makes the answer look
  // finished.
  for (const char* ending : {".", "!", "?", "…", "。", ":", ";", "»", "\"", "'", "”", "’", ")", "]", "`", "*", "|"}) {
    EXPECT_FALSE(looksCut(std::string("one two three four") + ending + "  \n", 8)) << ending;
  }
  // Blank text does not look cut, even with a zero cap.
  EXPECT_FALSE(looksCut("   ", 0));

  // Milliseconds round to the nearest second, and negatives give 0 s. From 59,500 ms the text
  // switches to minutes with two-digit seconds: 187,000 ms rounds to 187 s and shows as 3 min 07
  // s. There is no hour unit.
  const std::vector<std::pair<int64_t, std::string>> durations = {
      {-5'000, "0 s"}, {0, "0 s"}, {499, "0 s"}, {500, "1 s"}, {59'499, "59 s"},
      {59'500, "1 min 00 s"}, {187'000, "3 min 07 s"}, {3'600'000, "60 min 00 s"}};
  for (const auto& [ms, text] : durations) EXPECT_EQ(durationText(ms), text) << ms;
}

TEST(AnswerText, AnAnswerTooLongToKeepIsCutAtACleanPlaceWithANote) {
  const std::string note = kAnswerCutNote;
  EXPECT_EQ(capAnswer("short"), "short");
  // An answer of exactly kMaxAnswerBytes is kept whole; only longer answers are cut.
  const std::string exact(kMaxAnswerBytes, 'x');
  EXPECT_EQ(capAnswer(exact), exact) << "an answer at the limit is whole";

  struct Case {
    const char* name;
    std::string answer;
    std::string keptEnd;  // how the kept part ends, before the note
  };
  // Table rows whose total runs at least 10 bytes past the limit, so the cut must land at a row
  // end.
  std::string rows;
  while (rows.size() < kMaxAnswerBytes + 10) rows += "| 1 | two |\n";
  // A four-byte character straddling every cut place, no line end at all.
  std::string wide;
  while (wide.size() < 8 * 1024 * 1024) wide += "\xF0\x9F\x98\x80";
  // The kept part of the rows drops the final line break, and the four-byte character is kept
  // whole.
  const std::vector<Case> cases = {
      {"table rows", rows, "| 1 | two |"},
      {"8 MB of one four-byte character", wide, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    const std::string kept = capAnswer(c.answer);
    EXPECT_LE(kept.size(), kMaxAnswerBytes) << c.name;
    // The cut falls within the last 8 KiB under the limit, and the note counts inside the limit.
    EXPECT_GT(kept.size(), kMaxAnswerBytes - 8 * 1024) << c.name;
    ASSERT_TRUE(kept.ends_with(note)) << c.name;
    const std::string body = kept.substr(0, kept.size() - note.size());
    EXPECT_TRUE(body.ends_with(c.keptEnd)) << c.name;
    EXPECT_EQ(c.answer.compare(0, body.size(), body), 0) << c.name << ": the kept part is the answer's start";
    // Capping an already capped answer returns it unchanged, because it is within the limit.
    EXPECT_EQ(capAnswer(kept), kept) << c.name << ": keeping it again changes nothing";
  }
}

}  // namespace
}  // namespace tavro::chat
