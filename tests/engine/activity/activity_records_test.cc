// The rules of the local activity list and of the explorer's incoming list.
#include <gtest/gtest.h>

#include "engine/activity/activity_records.h"

namespace tavro::engine {
namespace {

using nlohmann::json;

// Builds an entry with amount 100 and the given id and timestamp. The address defaults to
// "tavrodev:qa", and passing std::nullopt gives an entry with no address.
ActivityEntry entry(std::string id, int64_t timestamp, std::optional<std::string> from = "tavrodev:qa") {
  return {std::move(id), "outgoing", "out", 100, timestamp, std::move(from)};
}

// Keeps the ids in list order, so one vector comparison checks both which entries came back and
// their order.
std::vector<std::string> ids(const std::vector<ActivityEntry>& list) {
  std::vector<std::string> out;
  for (const ActivityEntry& e : list) out.push_back(e.id);
  return out;
}

// A second add under an existing id returns false and leaves the first record as it was: its
// amount stays 100, not 999. An empty id is refused.
TEST(ActivityList, FirstRecordOfAnIdWinsAndEmptyIdsAreNotRecorded) {
  std::vector<ActivityEntry> list;
  EXPECT_TRUE(addActivity(list, entry("a", 1)));
  ActivityEntry again = entry("a", 2);
  again.amountTavi = 999;
  EXPECT_FALSE(addActivity(list, again));
  EXPECT_FALSE(addActivity(list, entry("", 3)));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].amountTavi, 100u);
}

// Timestamps run 0 to 200. New entries go to the front, so after 201 adds the list holds
// kMaxActivityEntries entries from tx200 down to tx1. The oldest, tx0, is the one dropped.
TEST(ActivityList, The201stRecordDropsTheOldest) {
  std::vector<ActivityEntry> list;
  for (int i = 0; i < 201; ++i) addActivity(list, entry("tx" + std::to_string(i), i));
  ASSERT_EQ(list.size(), kMaxActivityEntries);
  EXPECT_EQ(list.front().id, "tx200");
  EXPECT_EQ(list.back().id, "tx1");
}

TEST(ActivityList, StoredFormRoundTripsAndDamageReadsEmpty) {
  std::vector<ActivityEntry> list = {entry("b", 5, std::nullopt), entry("a", 4)};
  // The largest uint64_t value is stored as a decimal string, so every digit survives the JSON
  // form.
  list[0].amountTavi = 18'446'744'073'709'551'615u;
  json stored = activityToJson(list);
  EXPECT_EQ(stored[0]["amountTavi"], "18446744073709551615");
  // An entry with no address is written without the fromAddress key, and reads back as
  // std::nullopt.
  EXPECT_FALSE(stored[0].contains("fromAddress"));
  EXPECT_EQ(stored[1]["fromAddress"], "tavrodev:qa");
  EXPECT_EQ(activityFromJson(stored), list);

  // A stored form that is not an array reads as an empty list instead of failing.
  EXPECT_TRUE(activityFromJson(json::object()).empty());
  EXPECT_TRUE(activityFromJson(json("text")).empty());
  // Bad fields do not drop an entry. The amount "12x" reads as 0, the missing timestamp reads as
  // 0, and the plain number 7 is accepted.
  std::vector<ActivityEntry> odd = activityFromJson(json::parse(R"([{"id":"x","amountTavi":"12x"},{"id":"y","amountTavi":7}])"));
  ASSERT_EQ(odd.size(), 2u);
  EXPECT_EQ(odd[0].amountTavi, 0u);
  EXPECT_EQ(odd[0].timestamp, 0);
  EXPECT_EQ(odd[1].amountTavi, 7u);
}

TEST(ActivityList, NotConfirmedAndSpendsRoundTripAndOnlyTheNewestKeepSpends) {
  std::vector<ActivityEntry> list;
  // Adds kEntriesKeepingSpends + 1 sends, each with one spend. Newest first, the last index is
  // tx0, the only entry past the limit.
  for (size_t i = 0; i <= kEntriesKeepingSpends; ++i) {
    ActivityEntry sent = entry("tx" + std::to_string(i), static_cast<int64_t>(i));
    sent.spends = {"ab:" + std::to_string(i)};
    addActivity(list, sent);
  }
  EXPECT_TRUE(list[kEntriesKeepingSpends - 1].spends.size() == 1);
  EXPECT_TRUE(list[kEntriesKeepingSpends].spends.empty());  // the oldest let its spends go

  // markNotConfirmed returns true only when it changes a flag. Setting the same value again
  // returns false, and so does an unknown id.
  EXPECT_TRUE(markNotConfirmed(list, "tx3", true));
  EXPECT_FALSE(markNotConfirmed(list, "tx3", true));
  EXPECT_FALSE(markNotConfirmed(list, "absent", true));
  json stored = activityToJson(list);
  EXPECT_EQ(activityFromJson(stored), list);
  // stored[0] is the newest send, which is not marked, so a false flag is left out of the stored
  // form.
  EXPECT_FALSE(stored[0].contains("notConfirmed"));
  EXPECT_FALSE(stored.back().contains("spends"));
  // A flag that is not a bool reads as false, and spends that are not strings are skipped.
  std::vector<ActivityEntry> odd = activityFromJson(json::parse(R"([{"id":"x","notConfirmed":"yes","spends":[1,"ab:0"]}])"));
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_FALSE(odd[0].notConfirmed);
  EXPECT_EQ(odd[0].spends, std::vector<std::string>{"ab:0"});

  // Clearing the flag counts as a change, and no stored entry carries the key afterwards.
  EXPECT_TRUE(markNotConfirmed(list, "tx3", false));
  EXPECT_EQ(activityToJson(list).dump().find("notConfirmed"), std::string::npos);
}

TEST(ActivityHistory, PerAddressNewestFirstAndLimited) {
  std::vector<ActivityEntry> list;
  for (int i = 0; i < 200; ++i) addActivity(list, entry("a" + std::to_string(i), i, "tavrodev:qa"));
  // With 200 matching entries and a limit of 50, only the newest 50 come back, a199 down to a150.
  std::vector<ActivityEntry> fifty = historyOf(list, std::string("tavrodev:qa"), 50);
  ASSERT_EQ(fifty.size(), 50u);
  EXPECT_EQ(fifty.front().id, "a199");
  EXPECT_EQ(fifty.back().id, "a150");

  std::vector<ActivityEntry> mixed = {entry("late-b", 30, "tavrodev:qb"), entry("same1", 20), entry("same2", 20),
                                      entry("early", 10), entry("none", 25, std::nullopt)};
  // Entries are filtered by address and ordered newest first. Equal timestamps keep their list
  // order, so same1 comes before same2.
  EXPECT_EQ(ids(historyOf(mixed, std::string("tavrodev:qa"), 50)), (std::vector<std::string>{"same1", "same2", "early"}));
  EXPECT_EQ(ids(historyOf(mixed, std::string("tavrodev:qb"), 50)), (std::vector<std::string>{"late-b"}));
  // With no address every entry is returned, including the one with none. "none", at 25, falls
  // between late-b at 30 and the entries at 20.
  EXPECT_EQ(ids(historyOf(mixed, std::nullopt, 50)),
            (std::vector<std::string>{"late-b", "none", "same1", "same2", "early"}));
}

TEST(ReceivedEntries, PathEncodesTheAddressAndClampsTheLimit) {
  // The address is percent-encoded: ':' becomes %3A, a space %20, '/' %2F, and é its UTF-8 bytes.
  // The limit is clamped to 1..100, so 500 becomes 100, 0 becomes 1, and 42 is kept.
  EXPECT_EQ(addressHistoryPath("tavrodev:qz9", 500), "/api/v1/addresses/tavrodev%3Aqz9?limit=100");
  EXPECT_EQ(addressHistoryPath("a b/é", 0), "/api/v1/addresses/a%20b%2F%C3%A9?limit=1");
  EXPECT_EQ(addressHistoryPath("x", 42), "/api/v1/addresses/x?limit=42");
}

TEST(ReceivedEntries, FiltersRoundsAndSortsByDaa) {
  json answer = json::parse(R"({"balance": 1, "transactions": [
    {"tx_id": "spent", "amount_tavi": 500, "is_spend": true, "daa_score": 9},
    {"tx_id": "zero", "amount_tavi": 0, "is_spend": false, "daa_score": 9},
    {"tx_id": 42, "amount_tavi": 500, "is_spend": false},
    {"tx_id": "textamount", "amount_tavi": "500"},
    {"tx_id": "low", "amount_tavi": 150000000.4, "is_spend": false, "daa_score": 10, "is_coinbase": true},
    {"tx_id": "nodaa", "amount_tavi": 7, "is_spend": false, "daa_score": "12"},
    {"tx_id": "high", "amount_tavi": 2.5, "daa_score": 20.6, "is_coinbase": "yes"},
    {"tx_id": "tie", "amount_tavi": 3, "daa_score": 10, "is_coinbase": false},
    "not an object"
  ]})");
  // Left out: the spend, the zero amount, the numeric tx_id, "textamount" (whose amount is text),
  // and the non-object item. Amounts and DAA scores are rounded to whole numbers: 2.5 becomes 3
  // and 20.6 becomes 21. The text DAA "12" reads as 0, and a non-bool is_coinbase reads as
  // std::nullopt. Sorting is by DAA, highest first. "low" and "tie" share 10 and keep their input
  // order. A missing is_spend counts as not a spend.
  std::vector<ReceivedEntry> got = receivedFromExplorer(answer);
  std::vector<ReceivedEntry> expected = {
      {"high", 3, 21, std::nullopt},
      {"low", 150000000, 10, true},
      {"tie", 3, 10, false},
      {"nodaa", 7, 0, std::nullopt},
  };
  EXPECT_EQ(got, expected);
  // A transactions field that is not an array, or an answer that is not an object, gives no
  // entries.
  EXPECT_TRUE(receivedFromExplorer(json::parse(R"({"transactions": {}})")).empty());
  EXPECT_TRUE(receivedFromExplorer(json::array()).empty());
}

}  // namespace
}  // namespace tavro::engine
