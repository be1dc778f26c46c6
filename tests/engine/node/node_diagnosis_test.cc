// The records of the connection test and the diagnostics report, as they
// cross the engine channel.
#include <gtest/gtest.h>

#include <limits>

#include "engine/node/diagnosis.h"

namespace tavro::engine {
namespace {

using nlohmann::json;

TEST(NodeDiagnosis, ConnectionTestCarriesFiguresOnlyWhenOk) {
  // The DAA score here is the largest uint64 value, which the JSON must carry as a quoted decimal
  // string, while the flags stay booleans.
  sdk::GetServerInfoResponse info{true, 18446744073709551615ull, true, "0.3.1", "devnet"};
  EXPECT_EQ(toJson(connectionTestSuccess(info)), json::parse(R"({"ok":true,"synced":true,
      "daaScore":"18446744073709551615","version":"0.3.1","networkId":"devnet","utxoIndex":true})"));
  // A failure record holds only ok and error, with no node figures.
  EXPECT_EQ(toJson(connectionTestFailure("Could not connect to the node at ws://h:1: refused")),
            json::parse(R"({"ok":false,"error":"Could not connect to the node at ws://h:1: refused"})"));
  // An empty failure message is replaced by a default text.
  EXPECT_EQ(connectionTestFailure("").error, "Could not reach the node.");
}

TEST(NodeDiagnosis, BalanceDumpNamesMissingAddressesAndNeverWraps) {
  constexpr sdk::Tavi kMax = std::numeric_limits<sdk::Tavi>::max();
  // An entry with an empty address is listed as "?"; the total of 5 and 7 gives "12".
  BalanceDump plain = balanceDumpOf({{{"tavrodev:qa", 5}, {"", 7}}});
  ASSERT_EQ(plain.perAddress.size(), 2u);
  EXPECT_EQ(plain.perAddress[0].address, "tavrodev:qa");
  EXPECT_EQ(plain.perAddress[1].address, "?");
  EXPECT_EQ(plain.perAddress[1].balanceTavi, "7");
  EXPECT_EQ(plain.totalTavi, "12");

  // kMax plus 2 would wrap to 1 in unsigned arithmetic; the total stays at kMax instead.
  EXPECT_EQ(balanceDumpOf({{{"tavrodev:qa", kMax}, {"tavrodev:qb", 2}}}).totalTavi, std::to_string(kMax));
  // With no entries the total is "0".
  EXPECT_EQ(balanceDumpOf({}).totalTavi, "0");
}

TEST(NodeDiagnosis, CoinDumpKeepsTheNodesFieldsInText) {
  sdk::UtxoEntry entry;
  entry.address = "tavrodev:qa";
  // Thirty-two bytes of 0xab must come out as 64 lowercase hex characters, "abab...ab", the string
  // built in the loop below.
  entry.outpoint.transactionId.fill(0xab);
  entry.outpoint.index = 3;
  entry.amount = 500000000;
  entry.scriptPublicKey = {0, {0x20, 0x01, 0xac}};
  entry.blockDaaScore = 1016;
  entry.isCoinbase = true;
  json dump = toJson(coinDumpOf(entry));
  std::string txId;
  for (int i = 0; i < 32; ++i) txId += "ab";
  EXPECT_EQ(dump["outTxId"], txId);
  EXPECT_EQ(dump["outIndex"], 3);
  // Amount and block DAA score are decimal strings, while the output index and script version stay
  // JSON numbers.
  EXPECT_EQ(dump["amount"], "500000000");
  EXPECT_EQ(dump["spkVersion"], 0);
  EXPECT_EQ(dump["spkScript"], "2001ac");
  EXPECT_EQ(dump["spkScriptType"], "object");
  EXPECT_EQ(dump["blockDaaScore"], "1016");
  EXPECT_EQ(dump["isCoinbase"], true);
}

TEST(NodeDiagnosis, ReportJsonHasEveryFieldWithNoneAsNull) {
  DiagnosticsReport report;
  json empty = toJson(report);
  // Even a default report must carry every one of these members, so readers never meet a missing
  // key.
  for (const char* member : {"connected", "synced", "hasUtxoIndex", "nodeDaa", "gotBalanceEvent", "eventCount",
                             "lastEventTypes", "activateError", "nodeRefusal", "accountId", "addressCount", "firstAddress",
                             "nodeUtxoCount", "accountUtxoCount", "perAddress", "totalTavi", "entriesDump",
                             "entriesDumpError", "rpcError"}) {
    EXPECT_TRUE(empty.contains(member)) << member;
  }
  // Empty values have fixed forms: the coin count is "n/a", the DAA score null and the total "0".
  EXPECT_EQ(empty["accountUtxoCount"], "n/a");
  EXPECT_TRUE(empty["nodeDaa"].is_null());
  EXPECT_EQ(empty["totalTavi"], "0");

  // Once accountUtxoCount holds a number rather than text, it is written as a JSON number.
  report.accountUtxoCount = uint64_t{42};
  EXPECT_EQ(toJson(report)["accountUtxoCount"], 42);
}

}  // namespace
}  // namespace tavro::engine
