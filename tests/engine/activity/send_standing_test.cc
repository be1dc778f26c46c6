// Whether a sent transaction still stands once the chain changed under it,
// and which sends are checked.
#include <gtest/gtest.h>

#include "engine/activity/send_standing.h"

namespace tavro::engine {
namespace {

using namespace std::chrono_literals;

struct StandingCase {
  const char* name;
  // std::nullopt stands for the explorer giving no answer.
  std::optional<bool> explorerKnows;
  std::vector<std::string> spends;
  SendStanding expected;
};

class SendStandingRule : public ::testing::TestWithParam<StandingCase> {};

TEST_P(SendStandingRule, FollowsTheExplorerAndTheCoins) {
  // Only aa:0 and aa:1 are unspent, so any other spend counts as spent elsewhere.
  const std::set<std::string> unspent = {"aa:0", "aa:1"};
  EXPECT_EQ(sendStanding(GetParam().explorerKnows, GetParam().spends, unspent), GetParam().expected);
}

// A listed send is on chain whatever its spends. An unlisted one waits while all its spends are
// unspent, and is lost once any is spent elsewhere. No answer, or no spends, tells nothing. The
// last argument names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendStandingRule,
    ::testing::Values(
        StandingCase{"ListedIsOnChain", true, {"bb:0"}, SendStanding::OnChain},
        StandingCase{"UnlistedWithItsCoinsUnspentWaits", false, {"aa:0", "aa:1"}, SendStanding::Waiting},
        StandingCase{"UnlistedWithOneCoinSpentElsewhereLost", false, {"aa:0", "bb:0"}, SendStanding::LostToConflict},
        StandingCase{"UnlistedWithEveryCoinSpentLost", false, {"bb:0"}, SendStanding::LostToConflict},
        StandingCase{"NoAnswerTellsNothing", std::nullopt, {"bb:0"}, SendStanding::Unknown},
        StandingCase{"NoSpendsTellNothing", false, {}, SendStanding::Unknown}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendsToRecheck, RecentAcceptedSendsWithSpendsNewestFirstUpToTheLimit) {
  auto sent = [](std::string id, int64_t at, bool unconfirmed, bool withSpends) {
    ActivityEntry entry{std::move(id), "outgoing", "out", 1, at, std::nullopt};
    entry.unconfirmed = unconfirmed;
    if (withSpends) entry.spends = {"aa:0"};
    return entry;
  };
  // Timestamps are in milliseconds: "old" is 70,000 ms back, so a 60 s window leaves it out and a
  // 100 s window takes it in. "lost-answer" (unconfirmed) and "no-spends" are never taken. The
  // send marked notConfirmed still is, newest first and cut at the limit.
  const int64_t now = 1'000'000;
  std::vector<ActivityEntry> list = {sent("new", now - 10, false, true),         sent("lost-answer", now - 20, true, true),
                                     sent("no-spends", now - 30, false, false),  sent("marked", now - 40, false, true),
                                     sent("old", now - 70'000, false, true)};
  list[3].notConfirmed = true;
  auto ids = [](const std::vector<ActivityEntry>& due) {
    std::vector<std::string> out;
    for (const ActivityEntry& e : due) out.push_back(e.id);
    return out;
  };
  EXPECT_EQ(ids(sendsToRecheck(list, now, 60s, 10, std::nullopt)), (std::vector<std::string>{"new", "marked"}));
  EXPECT_EQ(ids(sendsToRecheck(list, now, 60s, 1, std::nullopt)), std::vector<std::string>{"new"});
  EXPECT_EQ(ids(sendsToRecheck(list, now, 100s, 10, std::nullopt)), (std::vector<std::string>{"new", "marked", "old"}));
}

// More sends than one pass checks (a consolidation's round): each pass goes
// on after the last one checked and round to the newest, so none is left out.
TEST(SendsToRecheck, PassesTakeEverySendInTurn) {
  const int64_t now = 1'000'000;
  std::vector<ActivityEntry> list;
  for (const char* id : {"s5", "s4", "s3", "s2", "s1"}) {
    ActivityEntry entry{id, "consolidate", "self", 1, now - 10, std::nullopt};
    entry.spends = {std::string(id) + ":0"};
    list.push_back(entry);
  }
  auto ids = [](const std::vector<ActivityEntry>& due) {
    std::vector<std::string> out;
    for (const ActivityEntry& e : due) out.push_back(e.id);
    return out;
  };
  struct Case {
    std::optional<std::string> after;
    std::vector<std::string> due;
  };
  // All five sends share one timestamp. Each pass starts after the given id and wraps to the
  // newest, while an id no longer in the list starts from the newest.
  const std::vector<Case> cases = {
      {std::nullopt, {"s5", "s4"}},
      {"s4", {"s3", "s2"}},
      {"s2", {"s1", "s5"}},  // round to the newest
      {"s1", {"s5", "s4"}},
      {"gone", {"s5", "s4"}},  // no longer watched: from the newest
  };
  for (const Case& c : cases) EXPECT_EQ(ids(sendsToRecheck(list, now, 60s, 2, c.after)), c.due) << c.after.value_or("-");
  // With a limit above the count, the pass wraps once and ends with s3 itself, taking each send
  // exactly once.
  EXPECT_EQ(ids(sendsToRecheck(list, now, 60s, 9, "s3")), (std::vector<std::string>{"s2", "s1", "s5", "s4", "s3"}));
}

}  // namespace
}  // namespace tavro::engine
