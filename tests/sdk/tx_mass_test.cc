#include <gtest/gtest.h>

#include <algorithm>

#include "sdk/create_transaction.h"
#include "sdk/error.h"
#include "sdk/mass.h"
#include "sdk/signing.h"
#include "tx_fixtures.h"

namespace tavro::sdk {
namespace {

using testing::coinOf;
using testing::testKey;

// `inputs` coins of `amount` each, paid to `outputs` P2PK outputs of `value`.
Transaction payment(size_t inputs, Tavi amount, std::vector<Tavi> values) {
  const PrivateKey key = testKey(1);
  std::vector<UtxoEntry> coins;
  for (size_t i = 0; i < inputs; ++i) coins.push_back(coinOf(key, amount, static_cast<uint32_t>(i)));
  std::vector<PaymentOutput> outputs;
  for (Tavi v : values) outputs.push_back({key.toAddress("devnet").toString(), v});
  return createTransaction(coins, outputs, 0);
}

TEST(TxMass, ComputeMassOfTypicalShapes) {
  // Header 62 bytes, P2PK input 119 bytes (with its 66-byte signature
  // script), P2PK output 52 bytes; 34 script bytes × 10 per output; 1000 per
  // input's sigop.
  struct Case {
    size_t inputs;
    size_t outputs;
    uint64_t mass;
  };
  for (const Case& c : {Case{1, 1, 62 + 119 + 52 + 340 + 1000}, Case{1, 2, 1965}, Case{80, 1, 89'974},
                        Case{80, 2, 90'366}, Case{88, 2, 99'318}, Case{89, 2, 100'437}}) {
    const Transaction tx = payment(c.inputs, 10'000'000'000, std::vector<Tavi>(c.outputs, 1'000'000'000));
    EXPECT_EQ(computeMass(tx), c.mass) << c.inputs << " inputs, " << c.outputs << " outputs";
  }
}

TEST(TxMass, SigningDoesNotChangeTheMass) {
  const Transaction tx = payment(3, 100'000'000, {150'000'000});
  const PrivateKey key = testKey(1);
  const Transaction signedTx = signTransaction(tx, std::span(&key, 1), true);
  ASSERT_EQ(signedTx.inputs[2].signatureScript.size(), 66u);
  EXPECT_EQ(computeMass(signedTx), computeMass(tx));
  EXPECT_EQ(serializedSize(signedTx), serializedSize(tx) + 3 * 66);
}

TEST(TxMass, EightyInputTransactionsStayStandardAndEightyNineDoNot) {
  // Consolidation (1 output) and a send with change (2 outputs) at the
  // engine's 80-input cap; 88 inputs is the most a 2-output send can carry.
  EXPECT_EQ(calculateTransactionFee("mainnet", payment(80, 100'000'000, {7'970'000'000})), 89'974u);
  EXPECT_EQ(calculateTransactionFee("testnet-10", payment(80, 100'000'000, {100'000'000, 7'870'000'000})),
            90'366u);
  EXPECT_EQ(calculateTransactionFee("devnet", payment(88, 100'000'000, {100'000'000, 8'600'000'000})), 99'318u);
  EXPECT_EQ(calculateTransactionFee("devnet", payment(89, 100'000'000, {100'000'000, 8'700'000'000})),
            std::nullopt);
}

TEST(TxMass, StorageMassExamples) {
  struct Case {
    const char* name;
    size_t inputs;
    Tavi amount;
    std::vector<Tavi> outputs;
    uint64_t storage;
  };
  const std::vector<Case> cases = {
      // 10^12/14,285,511 + 10^12/10^8 = 70,000 + 10,000, less 10^12/144,285,511.
      {"request change at the wallet's threshold", 1, 144'285'511, {14'285'511, 100'000'000}, 80'000 - 6'930},
      {"consolidation", 80, 100'000'000, {7'970'000'000}, 0},
      {"split a coin in two", 1, 100'000'000, {50'000'000, 40'000'000}, 20'000 + 25'000 - 10'000},
      // The input term grows with the square of the input count.
      {"two coins into two outputs", 2, 50'000'000, {50'000'000, 40'000'000}, 45'000 - 40'000},
      {"many inputs outweigh small outputs", 4, 1'000'000, {1'000'000}, 0},
      {"one tavi dust", 1, 10'000'000'000, {1, 9'000'000'000}, 1'000'000'000'000 + 111 - 100},
  };
  for (const Case& c : cases) {
    const Transaction tx = payment(c.inputs, c.amount, c.outputs);
    EXPECT_EQ(storageMass(tx), c.storage) << c.name;
    EXPECT_EQ(transactionMass(tx), std::max(c.storage, computeMass(tx))) << c.name;
  }
}

TEST(TxMass, TheWalletsRequestChangeRuleIsAcceptedByTheNodeRule) {
  // The request builder keeps Σ 10^12/output ≤ 80,000 over change, vault and
  // marker; the node's limit is 100,000 after the input term, so anything
  // the builder makes is standard as far as storage goes.
  const PrivateKey key = testKey(2);
  for (auto [change, reward, marker] : {std::tuple<Tavi, Tavi, Tavi>{14'285'511, 100'000'000, 0},
                                        {24'999'376, 50'000'000, 50'000'000}}) {
    Transaction tx = payment(1, change + reward + marker + kNetworkMinimumFee, {change});
    tx.outputs.push_back({reward, testing::vaultScript()});
    if (marker > 0) tx.outputs.push_back({marker, tx.outputs[0].scriptPublicKey});
    EXPECT_LE(storageMass(tx), 80'000u);
    EXPECT_TRUE(calculateTransactionFee("mainnet", tx).has_value());
  }
}

TEST(TxMass, DustIsNotStandard) {
  EXPECT_EQ(calculateTransactionFee("mainnet", payment(1, 100'000'000'000, {1'000'000, 90'000'000'000})),
            std::nullopt);
}

TEST(TxMass, SealedRequestPayloadBudgetFitsTheMassLimit) {
  // A sealed request of n inputs carries a payload of up to
  // min(65,536, 69,632 − base, 100,000 − base − 1,000n − 1,200) bytes with
  // base = 120 + 130n + 180, and three outputs: change, vault, marker.
  const PrivateKey key = testKey(3);
  for (size_t n = 1; n <= 80; ++n) {
    const int64_t base = 120 + 130 * static_cast<int64_t>(n) + 3 * 60;
    const int64_t budget = std::max<int64_t>(
        0, std::min<int64_t>({65'536, 69'632 - base, 100'000 - base - 1'000 * static_cast<int64_t>(n) - 1'200}));
    Transaction tx = payment(n, 10'000'000'000, {1'000'000'000});
    tx.outputs.push_back({100'000'000, testing::vaultScript()});
    tx.outputs.push_back({50'000'000, tx.outputs[0].scriptPublicKey});
    tx.subnetworkId = kAiRequestSubnetworkId;
    tx.payload.assign(static_cast<size_t>(budget), 0x5a);
    EXPECT_LE(computeMass(tx), kMaxStandardMass) << n << " inputs, payload " << budget;
  }
}

TEST(TxMass, RefusesWhatHasNoMass) {
  Transaction zeroOutput = payment(1, 100'000'000, {50'000'000});
  zeroOutput.outputs.push_back({0, zeroOutput.outputs[0].scriptPublicKey});
  EXPECT_THROW(storageMass(zeroOutput), Error);
  Transaction noCoin = payment(1, 100'000'000, {50'000'000});
  noCoin.inputs[0].utxo.reset();
  EXPECT_THROW(calculateTransactionFee("mainnet", noCoin), Error);
  EXPECT_THROW(calculateTransactionFee("moonnet", payment(1, 100'000'000, {50'000'000})), Error);
}

}  // namespace
}  // namespace tavro::sdk
