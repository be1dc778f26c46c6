/*
 * Checks relayRuleViolation, which returns nothing for a transaction the node would relay and
 * otherwise a reason, and isMature, which decides whether a coin can be spent at a given virtual
 * DAA score. validSend builds one standard send, and each case breaks exactly one rule on a fresh
 * copy, so the reason given must be that rule's.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sdk/create_transaction.h"
#include "sdk/mass.h"
#include "sdk/relay_rules.h"
#include "tx_fixtures.h"

namespace tavro::sdk {
namespace {

using ::testing::HasSubstr;
using ::testing::Optional;
using testing::coinOf;
using testing::testKey;

// Two coins of 1 TVO paying 1.5 TVO: the fee is 0.5 TVO.
Transaction validSend() {
  const PrivateKey key = testKey(1);
  // Outpoint numbers 1 and 2 give the coins distinct outpoints, so the send only becomes a double
  // spend when a case copies one input over the other.
  const std::vector<UtxoEntry> coins = {coinOf(key, 100'000'000, 1), coinOf(key, 100'000'000, 2)};
  const std::vector<PaymentOutput> outputs = {{key.toAddress("devnet").toString(), 150'000'000}};
  return createTransaction(coins, outputs, 0);
}

TEST(TxRelayRules, AcceptsAStandardSendAndNamesEachBrokenRule) {
  EXPECT_EQ(relayRuleViolation(validSend()), std::nullopt);

  struct Case {
    const char* name;
    void (*edit)(Transaction&);
    const char* reason;
  };
  // The fee case leaves the outputs one tavi short of the minimum fee, so the message reports
  // 29999999 against 30000000; the dust case adds a 1000-tavi output, which pushes the mass past
  // the 100000 limit.
  const std::vector<Case> cases = {
      {"no inputs", [](Transaction& t) { t.inputs.clear(); }, "no inputs"},
      {"no outputs", [](Transaction& t) { t.outputs.clear(); }, "no outputs"},
      {"double spend", [](Transaction& t) { t.inputs[1] = t.inputs[0]; }, "same coin twice"},
      {"missing coin", [](Transaction& t) { t.inputs[1].utxo.reset(); }, "input 1 has no spent coin"},
      {"zero output", [](Transaction& t) { t.outputs.push_back({0, t.outputs[0].scriptPublicKey}); }, "output 1 has value 0"},
      {"overspend", [](Transaction& t) { t.outputs[0].value = 200'000'001; }, "outputs exceed inputs"},
      {"input overflow", [](Transaction& t) { t.inputs[1].utxo->amount = UINT64_MAX; }, "input amounts overflow"},
      {"sigops", [](Transaction& t) { t.inputs[0].sigOpCount = 0; }, "input 0 must declare sigOpCount 1"},
      {"native payload", [](Transaction& t) { t.payload = {1}; }, "payload not allowed"},
      {"unknown subnetwork", [](Transaction& t) { t.subnetworkId[0] = 0x05; }, "unsupported subnetwork"},
      {"below minimum fee", [](Transaction& t) { t.outputs[0].value = 200'000'000 - kNetworkMinimumFee + 1; },
       "fee 29999999 tavi is below the required 30000000 tavi"},
      {"dust output", [](Transaction& t) { t.outputs.push_back({1000, t.outputs[0].scriptPublicKey}); },
       "exceeds the limit 100000"},
  };
  for (const Case& c : cases) {
    Transaction tx = validSend();
    // Every edit starts from its own copy of validSend, so no case depends on another.
    c.edit(tx);
    EXPECT_THAT(relayRuleViolation(tx), Optional(HasSubstr(c.reason))) << c.name;
  }
}

TEST(TxRelayRules, AiSubnetworksCarryPayloadsUpToTheMassLimit) {
  for (const SubnetworkId& subnetwork : {kAiRequestSubnetworkId, kAiResponseSubnetworkId}) {
    Transaction tx = validSend();
    tx.subnetworkId = subnetwork;
    // 60,000 bytes of payload stay within the mass limit on both AI subnetworks, while a payload
    // of kMaxStandardMass bytes must exceed it, because payload bytes add to the mass.
    tx.payload.assign(60'000, 7);
    EXPECT_EQ(relayRuleViolation(tx), std::nullopt);
    tx.payload.assign(kMaxStandardMass, 7);
    EXPECT_THAT(relayRuleViolation(tx), Optional(HasSubstr("exceeds the limit")));
  }
}

TEST(TxRelayRules, MaturityOfCoinbaseAndOrdinaryCoins) {
  struct Case {
    bool coinbase;
    DaaScore block;
    DaaScore virtualScore;
    DaaScore ordinaryMaturity;
    bool mature;
  };
  // A coinbase at 5000 is immature at 5999 and mature at 6000. An ordinary coin matures once the
  // virtual score minus its block score reaches ordinaryMaturity, as with 5009 and 5010 for a
  // maturity of 10. A virtual score below the block score is never mature, and UINT64_MAX for both
  // scores must not wrap around to mature.
  for (const Case& c : std::vector<Case>{{true, 5000, 5999, 0, false},
                                         {true, 5000, 6000, 0, true},
                                         {false, 5000, 5000, 0, true},
                                         {false, 5000, 5009, 10, false},
                                         {false, 5000, 5010, 10, true},
                                         {false, 5000, 4999, 0, false},
                                         {true, UINT64_MAX, UINT64_MAX, 0, false}}) {
    UtxoEntry coin;
    coin.isCoinbase = c.coinbase;
    coin.blockDaaScore = c.block;
    EXPECT_EQ(isMature(coin, c.virtualScore, c.ordinaryMaturity), c.mature)
        << (c.coinbase ? "coinbase " : "coin ") << c.block << " at " << c.virtualScore;
  }
}

}  // namespace
}  // namespace tavro::sdk
