// The stored guard of lost submissions: per account, one entry at a time,
// and a damaged record kept aside rather than overwritten.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_test_support.h"
#include "engine/spend/lost_submission_record.h"
#include "engine/store/other_connection.h"
#include "engine/support/engine_error.h"
#include "sdk/transaction.h"

namespace tavro::engine {
namespace {

using testing::OtherConnection;
using testing::TempDir;

LostSubmission lostOf(const std::string& accountId, uint8_t seed, std::optional<int64_t> runStartedAt = {}) {
  sdk::Transaction tx;
  sdk::TransactionInput input;
  input.previousOutpoint.transactionId.fill(seed);
  input.signatureScript = {0x41, seed};
  tx.inputs.push_back(input);
  tx.outputs.push_back({1000u + seed, sdk::ScriptPublicKey{0, {0x20, seed}}});
  return LostSubmission{sdk::transactionIdHex(tx), tx, {"tavrodev:q" + std::to_string(seed)}, accountId, runStartedAt};
}

class LostSubmissionRecordTest : public ::testing::Test {
 protected:
  TempDir dir;
  KeyValueStore store{dir.path() / "store.db"};
  std::vector<std::string> logged;
  LostSubmissionRecord record{store, [this](const std::string& line) { logged.push_back(line); }};
};

TEST_F(LostSubmissionRecordTest, KeepsEachAccountsEntriesUntilSettled) {
  const LostSubmission a1 = lostOf("account-a", 1, 1700000000000);
  const LostSubmission a2 = lostOf("account-a", 2);
  const LostSubmission b1 = lostOf("account-b", 3);
  record.add(a1);
  record.add(a2);
  record.add(b1);
  record.add(a1);  // the same id again replaces, never duplicates

  LostSubmissions a = record.load("account-a");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a.at(a1.id), a1);  // the signed transaction and the run survive the round trip
  EXPECT_EQ(a.at(a2.id), a2);
  EXPECT_EQ(record.load("account-b").size(), 1u);
  EXPECT_TRUE(record.load("account-c").empty());

  record.remove("account-a", a1.id);
  record.remove("account-a", a2.id);
  EXPECT_TRUE(record.load("account-a").empty());
  EXPECT_EQ(record.load("account-b").at(b1.id), b1);
  record.remove("account-b", b1.id);
  EXPECT_EQ(store.get(kLostSubmissionsKey), std::nullopt);  // nothing left: no record at all
  EXPECT_TRUE(logged.empty());
}

TEST_F(LostSubmissionRecordTest, AnUnreadableRecordIsKeptAsideUnchanged) {
  const LostSubmission kept = lostOf("account-a", 1);
  std::string forged = withLostSubmission(nlohmann::json::object(), kept).dump();
  forged.replace(forged.find(kept.id), 4, "ffff");  // an id its transaction does not have
  const std::vector<std::string> damaged = {"{\"account-a\": [", "[]", "\"text\"", forged};
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    store.set(kLostSubmissionsKey, text);
    EXPECT_TRUE(record.load("account-a").empty());
    EXPECT_EQ(store.get(kLostSubmissionsKey), std::nullopt);
    ASSERT_FALSE(logged.empty());
    const std::string line = logged.back();
    const std::string aside = line.substr(line.rfind(' ') + 1);
    EXPECT_TRUE(aside.starts_with(std::string(kLostSubmissionsKey) + ".unreadable.")) << line;
    EXPECT_EQ(store.get(aside), text);
    store.remove(aside);
  }
  // Adding over a damaged record keeps it aside first, then stores the entry.
  store.set(kLostSubmissionsKey, "{broken");
  record.add(kept);
  EXPECT_EQ(record.load("account-a").at(kept.id), kept);
}

TEST(LostSubmissionRecordStore, AGuardThatCannotBeStoredIsAnErrorAndChangesNothing) {
  TempDir dir;
  KeyValueStore store(dir.path() / "store.db", std::chrono::milliseconds(20));
  std::vector<std::string> logged;
  LostSubmissionRecord record{store, [&](const std::string& line) { logged.push_back(line); }};
  const LostSubmission first = lostOf("account-a", 1);
  const LostSubmission second = lostOf("account-a", 2);
  record.add(first);

  // Another program holds the database for writing.
  OtherConnection other(dir.path() / "store.db");
  ASSERT_TRUE(other.exec("BEGIN IMMEDIATE; INSERT INTO kv VALUES('theirs', 'x')"));
  try {
    record.add(second);
    ADD_FAILURE() << "a guard that was not stored must stop the submission";
  } catch (const EngineError& refused) {
    EXPECT_EQ(refused.kind(), ErrorKind::Storage);
  }
  // A settled entry that cannot be taken out stays, to be asked about again.
  record.remove("account-a", first.id);
  EXPECT_EQ(logged.size(), 2u);
  ASSERT_TRUE(other.exec("COMMIT"));

  LostSubmissions stored = record.load("account-a");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.at(first.id), first);
}

}  // namespace
}  // namespace tavro::engine
