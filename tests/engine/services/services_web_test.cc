// Reading the maker's web services: integers, usable answers, and the typed
// records made from hostile JSON.
#include <gtest/gtest.h>

#include "engine/services/http_client.h"
#include "engine/services/web_services.h"
#include "sdk/error.h"
#include "tavro/build_settings.h"

namespace tavro::engine {
namespace {

using nlohmann::json;

// Strings must be an optional minus followed by digits, so spaces, a plus sign and exponents give
// 0, while leading zeros are fine ("007" is 7). Floating values are cut toward zero (12.9 gives
// 12, -12.9 gives -12). Out-of-range values split by type: numbers clamp (2^64-1 and 1e30 give
// INT64_MAX), but a decimal text one past INT64_MAX gives 0. Null, booleans and arrays give 0.
TEST(ParseApiInteger, ReadsIntegersNumbersAndDecimalTexts) {
  // One input with the value parseApiInteger must return for it.
  struct Case {
    json value;
    int64_t expected;
  };
  const Case cases[] = {
      {json(42), 42},
      {json(-7), -7},
      {json(12.9), 12},
      {json(-12.9), -12},
      {json("12x"), 0},
      {json("-5"), -5},
      {json("007"), 7},
      {json("-"), 0},
      {json(""), 0},
      {json(" 5"), 0},
      {json("+5"), 0},
      {json("1e3"), 0},
      {json(nullptr), 0},
      {json(true), 0},
      {json::array({1}), 0},
      {json(18446744073709551615ull), INT64_MAX},
      {json("9223372036854775807"), INT64_MAX},
      {json("9223372036854775808"), 0},
      {json("-9223372036854775808"), INT64_MIN},
      {json("99999999999999999999999"), 0},
      {json(1e30), INT64_MAX},
  };
  // The dumped JSON names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(parseApiInteger(c.value), c.expected) << c.value.dump();
}

// An answer counts only with a status from 200 to 299, so 199 and 300 fall on either side. The
// body must parse to an array or to an object with no "error" member. An "error" set to null still
// refuses.
TEST(UsableExplorerAnswer, AcceptsOnly2xxObjectsWithoutErrorAndArrays) {
  // A 204 status is accepted like any other 2xx, and its body is still parsed and returned.
  EXPECT_EQ(usableExplorerAnswer(200, R"({"a":1})"), json({{"a", 1}}));
  EXPECT_EQ(usableExplorerAnswer(204, R"([1,2])"), json::array({1, 2}));
  // Empty, malformed and scalar bodies are refused, as are a lone NUL byte and ten thousand
  // unclosed brackets.
  const std::pair<unsigned, std::string> refused[] = {
      {200, R"({"error":"not found"})"},
      {200, R"({"error":null})"},
      {404, R"({"a":1})"},
      {500, R"([])"},
      {199, R"({})"},
      {300, R"({})"},
      {200, ""},
      {200, "not json"},
      {200, R"({"a":)"},
      {200, "42"},
      {200, R"("text")"},
      {200, "null"},
      {200, std::string(1, '\0')},
      {200, std::string(10000, '[')},
  };
  // The body is cut to 40 characters so the bracket case stays readable in the failure message.
  for (const auto& [status, body] : refused) {
    EXPECT_FALSE(usableExplorerAnswer(status, body)) << status << " " << body.substr(0, 40);
  }
}

// Numeric members follow the parseApiInteger rules: "123456" becomes 123456 and 777.9 becomes 777.
// With is_miner true, production and productionRaw agree.
TEST(HolderRewardRecord, ReadsEveryMemberAndDefaults) {
  json body = {{"tip_daa", 5000},
               {"balance_tavi", "123456"},
               {"is_miner", true},
               {"production_24h_tavi", 777.9},
               {"bracket_bps", 6500},
               {"next_bracket", {{"bps", 7000}, {"target_balance_tavi", "900000"}}},
               {"full_bracket_balance_tavi", 2000000},
               {"window_daa", 864000},
               {"income",
                {{"paid_tavi", 10},
                 {"burned_tavi", 20},
                 {"escrow_tavi", 30},
                 {"inference_tavi", 40},
                 {"income_window_daa", 36000},
                 {"tier_base_tavi", {"5", 6.5, "x", nullptr}}}}};
  // The address comes from the first argument, not from the body.
  HolderReward reward = parseHolderReward("tavrodev:qaddr", body);
  EXPECT_EQ(reward.address, "tavrodev:qaddr");
  EXPECT_EQ(reward.virtualDaaScore, 5000);
  EXPECT_EQ(reward.effBalance, 123456);
  EXPECT_EQ(reward.productionRaw, 777);
  EXPECT_EQ(reward.production, 777);
  EXPECT_EQ(reward.bracketBps, 6500);
  EXPECT_EQ(reward.nextBracketBps, 7000);
  EXPECT_EQ(reward.nextBracketBalance, 900000);
  EXPECT_EQ(reward.fullBracketBalance, 2000000);
  EXPECT_EQ(reward.windowDaa, 864000);
  EXPECT_TRUE(reward.active);
  EXPECT_EQ(reward.paid, 10);
  EXPECT_EQ(reward.burned, 20);
  EXPECT_EQ(reward.escrow, 30);
  EXPECT_EQ(reward.inference, 40);
  EXPECT_EQ(reward.incomeWindowDaa, 36000);
  // Each tier entry keeps its place: "5" gives 5, 6.5 gives 6, and both "x" and null give 0, so
  // four entries stay four.
  EXPECT_EQ(reward.tierBase, (std::vector<int64_t>{5, 6, 0, 0}));
}

// With is_miner false, productionRaw stays 0 even though production_24h_tavi is 500, while
// production reads 1.
TEST(HolderRewardRecord, NonMinerHasNoProductionAndMissingPartsAreEmpty) {
  HolderReward reward = parseHolderReward("a", {{"is_miner", false}, {"production_24h_tavi", 500}});
  EXPECT_EQ(reward.productionRaw, 0);
  EXPECT_EQ(reward.production, 1);
  EXPECT_FALSE(reward.nextBracketBps);
  EXPECT_FALSE(reward.nextBracketBalance);
  EXPECT_EQ(reward.incomeWindowDaa, 0);
  EXPECT_TRUE(reward.tierBase.empty());

  // "is_miner" must be exactly true; odd shapes of the nested members are ignored.
  reward = parseHolderReward(
      "a", {{"is_miner", "true"}, {"production_24h_tavi", 500}, {"next_bracket", 5}, {"income", {1, 2}}});
  // The string "true" counts as not a miner. A numeric next_bracket and an array income leave
  // their fields empty or zero.
  EXPECT_EQ(reward.productionRaw, 0);
  EXPECT_FALSE(reward.nextBracketBps);
  EXPECT_EQ(reward.paid, 0);
}

// The count covers all four entries, including the "junk" string and the entry with no burn
// member. Only the first has a camel-case burnedTavi, and that 5 is taken over its burned_tavi
// 1000. The total is 5 + 7 ("7" read as an integer) + 0 + 0 = 12.
TEST(ServiceStandingRecord, SumsPendingBurnsUnderEitherName) {
  ServiceStanding standing = parseServiceStanding({{"consecutive_misses", 2},
                                                   {"last_strike_daa_score", nullptr},
                                                   {"suspended_until_daa_score", "99"},
                                                   {"pending_burns",
                                                    {{{"burnedTavi", 5}, {"burned_tavi", 1000}},
                                                     {{"burned_tavi", "7"}},
                                                     {{"other", 1}},
                                                     "junk"}},
                                                   {"lifetime_strikes", 9}});
  EXPECT_EQ(standing.consecutiveMisses, 2);
  // A null last strike leaves the optional empty rather than 0.
  EXPECT_FALSE(standing.lastStrikeDaaScore);
  EXPECT_EQ(standing.suspendedUntilDaaScore, 99);
  EXPECT_EQ(standing.pendingBurnCount, 4);
  EXPECT_EQ(standing.pendingBurnTavi, 12);
  EXPECT_EQ(standing.lifetimeStrikes, 9);

  // pending_burns given as an object, not an array, counts no burns.
  ServiceStanding empty = parseServiceStanding({{"pending_burns", {{"a", 1}}}});
  EXPECT_EQ(empty.pendingBurnCount, 0);
  EXPECT_EQ(empty.consecutiveMisses, 0);
}

// model_id_hex comes back lower-cased. "available" must be the boolean true, so 1 reads false.
TEST(AiAvailabilityRecord, ReadsShardsAndStrictBooleans) {
  AiAvailability availability = parseAiAvailability({{"virtual_daa_score", 12},
                                                     {"model_id_hex", "ABCdef"},
                                                     {"active", true},
                                                     {"available", 1},
                                                     {"shards", {{{"tier", 2}, {"vram_gb", 24}}, "junk"}}});
  EXPECT_EQ(availability.virtualDaaScore, 12);
  EXPECT_EQ(availability.modelIdHex, "abcdef");
  EXPECT_TRUE(availability.active);
  EXPECT_FALSE(availability.available);
  // The "junk" element still adds a shard, with every field zero.
  ASSERT_EQ(availability.shards.size(), 2u);
  EXPECT_EQ(availability.shards[0].tier, 2);
  EXPECT_EQ(availability.shards[0].vramGb, 24);
  EXPECT_EQ(availability.shards[0].producers, 0);
  // The "junk" shard reads tier 0, like the missing producers above.
  EXPECT_EQ(availability.shards[1].tier, 0);

  // A body that is not an object yields an empty record instead of throwing.
  EXPECT_EQ(parseAiAvailability(json::array()).modelIdHex, "");
}

// An entry is kept only if model_id_hex is a string and miner_count is a number. So "4" as a
// string and a numeric id are dropped, while 2.7 is cut to 2. Ids are lower-cased as map keys.
TEST(CapabilitiesRecord, KeepsOnlyWellFormedEntries) {
  auto counts = parseCapabilities(json::array({{{"model_id_hex", "AA"}, {"miner_count", 3}},
                                               {{"model_id_hex", "bb"}, {"miner_count", "4"}},
                                               {{"model_id_hex", 5}, {"miner_count", 4}},
                                               {{"model_id_hex", "cc"}, {"miner_count", 2.7}},
                                               "junk"}));
  ASSERT_TRUE(counts);
  EXPECT_EQ(*counts, (std::map<std::string, int64_t>{{"aa", 3}, {"cc", 2}}));
  // Anything but an array gives no map at all, which differs from an empty one.
  EXPECT_FALSE(parseCapabilities(json::object()));
}

// The active address comes first, then receive addresses, then account addresses. Empty strings
// and repeats are skipped, and the list stops at twenty. Here that is r1, r0 (r1 is already in),
// then acct0 to acct17, which fills the remaining 18 places.
TEST(HolderRewardCandidates, ActiveThenReceiveThenAccountEachOnceAtMostTwenty) {
  std::vector<std::string> account;
  for (int i = 0; i < 30; ++i) account.push_back("acct" + std::to_string(i));
  std::vector<std::string> candidates =
      holderRewardCandidates(std::string("r1"), {"r0", "r1", "", "acct0"}, account);
  ASSERT_EQ(candidates.size(), 20u);
  EXPECT_EQ(candidates[0], "r1");
  EXPECT_EQ(candidates[1], "r0");
  EXPECT_EQ(candidates[2], "acct0");
  EXPECT_EQ(candidates[3], "acct1");
  EXPECT_EQ(candidates[19], "acct17");
  // With no active address and only an empty account address, nothing is left.
  EXPECT_TRUE(holderRewardCandidates(std::nullopt, {}, {""}).empty());
}

// Mainnet and testnet-10 always use the built-in origins and ignore the given one. Devnet uses the
// given origin, or kDevnetWebOrigin when it is empty.
TEST(WebOrigins, ByNetwork) {
  EXPECT_EQ(webServiceOrigin("mainnet", "http://x"), build::kWebOriginMainnet);
  EXPECT_EQ(webServiceOrigin("testnet-10", "http://x"), build::kWebOriginTestnet);
  EXPECT_EQ(webServiceOrigin("devnet", "http://127.0.0.1:9"), "http://127.0.0.1:9");
  EXPECT_EQ(webServiceOrigin("devnet", ""), build::kDevnetWebOrigin);
  // The IPFS gateway for testnet-10 is the mainnet origin.
  EXPECT_EQ(ipfsGatewayOrigin("testnet-10", "http://x"), build::kWebOriginMainnet);
  EXPECT_EQ(ipfsGatewayOrigin("devnet", "http://127.0.0.1:9"), "http://127.0.0.1:9");
}

// The fragment is dropped and the query kept. A missing path becomes "/", even before a bare query
// ("/?q"). https defaults to port 443. Brackets are stripped from an IPv6 host.
TEST(HttpUrl, SplitsAndRefuses) {
  HttpUrl plain = parseHttpUrl("http://127.0.0.1:8080/api/v1/x?y=1#frag");
  EXPECT_FALSE(plain.secure);
  EXPECT_EQ(plain.host, "127.0.0.1");
  EXPECT_EQ(plain.port, "8080");
  EXPECT_EQ(plain.target, "/api/v1/x?y=1");
  HttpUrl secure = parseHttpUrl("https://api.tavro.network");
  EXPECT_TRUE(secure.secure);
  EXPECT_EQ(secure.port, "443");
  EXPECT_EQ(secure.target, "/");
  HttpUrl v6 = parseHttpUrl("http://[::1]:81?q");
  EXPECT_EQ(v6.host, "::1");
  EXPECT_EQ(v6.port, "81");
  EXPECT_EQ(v6.target, "/?q");
  // Each bad URL is refused with an Error: a non-http scheme, an empty host, user info, a port of
  // 0, over 65535, non-digit or empty, an unclosed bracket, or text after "]" that is not a port.
  for (const char* bad : {"ftp://x/", "http://", "http://:80/", "http://u@h/", "http://h:0/", "http://h:65536/",
                          "http://h:8a/", "http://h:/", "http://[::1/", "http://[::1]x/"}) {
    EXPECT_THROW(parseHttpUrl(bad), Error) << bad;
  }
}

// Only letters, digits and - . _ ~ pass. Every other byte becomes %XX in upper-case hex, so the
// two UTF-8 bytes of é become %C3%A9. Dots survive, but slashes, spaces, '?' and '#' are encoded,
// so a segment cannot add path levels or start a query.
TEST(PercentEncoding, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(percentEncodePathSegment("tavrodev:qz0-._~"), "tavrodev%3Aqz0-._~");
  EXPECT_EQ(percentEncodePathSegment("../a b/?#"), "..%2Fa%20b%2F%3F%23");
  EXPECT_EQ(percentEncodePathSegment("\xc3\xa9"), "%C3%A9");
}

}  // namespace
}  // namespace tavro::engine
