// The node's acceptance rules, exercised on the in-process chain with real
// signed transactions: each refusal names its reason, and an accepted
// transaction moves coins in the UTXO index.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "devnet/chain_state.h"
#include "devnet/coinbase.h"
#include "sdk/error.h"
#include "sdk/keys.h"
#include "sdk/script.h"
#include "sdk/signing.h"

namespace tavro::devnet {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// kKey owns every funded coin and signs every spend. kOtherKey receives each spend output and each
// mined coinbase.
const sdk::PrivateKey kKey(std::string(64, '1'));
const sdk::PrivateKey kOtherKey(std::string(64, '2'));

class ChainFixture {
 public:
  // A maturity of 0 lets ordinary coins be spent at once. The stricter-maturity test passes 10
  // instead.
  explicit ChainFixture(uint64_t userTxMaturity = 0) : chain_(params(userTxMaturity)) {}

  static ChainParams params(uint64_t userTxMaturity) {
    ChainParams p;
    p.rules.userTxMaturity = userTxMaturity;
    return p;
  }

  ChainState& chain() { return chain_; }
  std::string address() const { return kKey.toAddress("devnet").toString(); }

  // Mines a block paying `count` coins of `amount` to the key; returns them.
  std::vector<sdk::UtxoEntry> fund(size_t count, sdk::Tavi amount, bool coinbase = false) {
    sdk::Transaction funding;
    // With coinbase set, the funding transaction goes on the coinbase subnetwork, so its coins are
    // held to the coinbase maturity checked below.
    funding.subnetworkId = coinbase ? kCoinbaseSubnetworkId : sdk::kNativeSubnetworkId;
    funding.outputs.assign(count, {amount, sdk::payToAddressScript(address())});
    // Tagging the payload with the block count keeps repeated funding transactions from sharing an
    // id.
    std::string tag = "fund/" + std::to_string(chain_.blocks().size());
    funding.payload.assign(tag.begin(), tag.end());
    mine({std::move(funding)});
    std::vector<sdk::UtxoEntry> coins;
    // The funding transaction is the last one in the new sink block, so its outputs 0 to count-1
    // are read back from the index.
    const auto& block = chain_.sink();
    for (uint32_t i = 0; i < count; ++i) coins.push_back(*chain_.utxos().find({block.txIds.back(), i}));
    return coins;
  }

  const Block& mine(std::vector<sdk::Transaction> extra = {}) {
    // Each block's blue score is the sink's plus one, its time is 1000 plus that score, and its
    // coinbase pays kOtherKey 500,000,000 tavi.
    uint64_t blue = chain_.sink().blueScore + 1;
    auto payee = sdk::payToPublicKeyScript(kOtherKey.xOnlyPublicKey());
    return chain_.mineBlock(makeCoinbase(blue, 500'000'000, payee, {}), 1000 + blue, std::move(extra));
  }

  // An unsigned transaction spending `coins` into outputs of the given values
  // paying the other key.
  static sdk::Transaction spend(const std::vector<sdk::UtxoEntry>& coins, std::vector<sdk::Tavi> outputs) {
    sdk::Transaction tx;
    for (const auto& coin : coins) tx.inputs.push_back({coin.outpoint, {}, 0, 1, coin});
    for (sdk::Tavi value : outputs) {
      tx.outputs.push_back({value, sdk::payToPublicKeyScript(kOtherKey.xOnlyPublicKey())});
    }
    return tx;
  }

  // Every input is signed with kKey alone, so a coin not paid to kKey gets no valid signature.
  static sdk::Transaction sign(const sdk::Transaction& tx) {
    std::vector<sdk::PrivateKey> keys{kKey};
    return sdk::signTransaction(tx, keys, true);
  }

  // Only Error is caught, so the cases can match a substring of its message. Any other exception
  // escapes the test.
  std::string rejection(const sdk::Transaction& tx) {
    try {
      chain_.submit(tx);
    } catch (const Error& e) {
      return e.what();
    }
    return "accepted";
  }

 private:
  ChainState chain_;
};

constexpr sdk::Tavi kCoin = 1'000'000'000;
// The fee of 30,000,000 is the network minimum, as the "one tavi below" case shows.
constexpr sdk::Tavi kFee = 30'000'000;

TEST(ChainValidation, RefusesEachRuleBreakWithItsReason) {
  struct Case {
    const char* name;
    std::function<sdk::Transaction(ChainFixture&)> build;
    const char* reason;
  };
  // Each case builds on a fresh fixture. A builder may itself submit or mine before returning the
  // transaction under test.
  const std::vector<Case> cases = {
      {"unknown input",
       [](ChainFixture& f) {
         auto coin = f.fund(1, kCoin)[0];
         // Flipping one byte of the id gives an outpoint that the index does not hold.
         coin.outpoint.transactionId[0] ^= 0xff;
         return ChainFixture::sign(ChainFixture::spend({coin}, {kCoin - kFee}));
       },
       "is unknown or already spent"},
      {"input spent in an earlier block",
       [](ChainFixture& f) {
         auto coins = f.fund(1, kCoin);
         f.chain().submit(ChainFixture::sign(ChainFixture::spend(coins, {kCoin - kFee})));
         f.mine();
         // The second spend pays one fee less, so it gets a new id rather than repeating the first
         // transaction.
         return ChainFixture::sign(ChainFixture::spend(coins, {kCoin - 2 * kFee}));
       },
       "is unknown or already spent"},
      {"input spent by the mempool",
       [](ChainFixture& f) {
         auto coins = f.fund(1, kCoin);
         f.chain().submit(ChainFixture::sign(ChainFixture::spend(coins, {kCoin - kFee})));
         return ChainFixture::sign(ChainFixture::spend(coins, {kCoin - 2 * kFee}));
       },
       "is already spent by mempool transaction"},
      {"input spent twice in one transaction",
       [](ChainFixture& f) {
         auto coin = f.fund(1, kCoin)[0];
         return ChainFixture::sign(ChainFixture::spend({coin, coin}, {kCoin - kFee}));
       },
       "is spent twice"},
      {"input declaring no signature operation",
       [](ChainFixture& f) {
         // The spend is built unsigned so that sigOpCount can be changed before signing.
         auto tx = ChainFixture::spend(f.fund(1, kCoin), {kCoin - kFee});
         tx.inputs[0].sigOpCount = 0;
         return ChainFixture::sign(tx);
       },
       "must declare sigOpCount 1"},
      {"missing signature",
       [](ChainFixture& f) { return ChainFixture::spend(f.fund(1, kCoin), {kCoin - kFee}); },
       "is not signed"},
      {"signature over other outputs",
       [](ChainFixture& f) {
         auto tx = ChainFixture::sign(ChainFixture::spend(f.fund(1, kCoin), {kCoin - kFee}));
         // Changing an output after signing breaks the signature over the outputs.
         tx.outputs[0].value -= 1;
         return tx;
       },
       "has an invalid signature"},
      {"signature by a key the coin does not pay",
       [](ChainFixture& f) {
         auto tx = ChainFixture::spend(f.fund(1, kCoin), {kCoin - kFee});
         std::vector<sdk::PrivateKey> other{kOtherKey};
         auto coin = tx.inputs[0].utxo;
         // The input's coin briefly claims to pay kOtherKey so that kOtherKey can sign it.
         // Restoring the real coin makes the node check that signature against kKey's script.
         tx.inputs[0].utxo->scriptPublicKey = sdk::payToPublicKeyScript(kOtherKey.xOnlyPublicKey());
         auto signedByOther = sdk::signTransaction(tx, other, true);
         signedByOther.inputs[0].utxo = coin;
         return signedByOther;
       },
       "has an invalid signature"},
      {"fee one tavi below the network minimum",
       [](ChainFixture& f) { return ChainFixture::sign(ChainFixture::spend(f.fund(1, kCoin), {kCoin - kFee + 1})); },
       "below the network minimum of 30000000 tavi"},
      {"outputs above inputs",
       [](ChainFixture& f) { return ChainFixture::sign(ChainFixture::spend(f.fund(1, kCoin), {kCoin + 1})); },
       "exceed inputs"},
      {"mass above 100,000 (100 inputs)",
       [](ChainFixture& f) { return ChainFixture::sign(ChainFixture::spend(f.fund(100, kCoin), {100 * kCoin - kFee})); },
       "transaction mass"},
      {"storage mass above the limit (dust output)",
       [](ChainFixture& f) {
         // The 1000-tavi output is what raises the storage mass; the fee stays at exactly kFee.
         return ChainFixture::sign(ChainFixture::spend(f.fund(1, kCoin), {1000, kCoin - kFee - 1000}));
       },
       "storage mass"},
      {"payload on the native subnetwork",
       [](ChainFixture& f) {
         auto tx = ChainFixture::spend(f.fund(1, kCoin), {kCoin - kFee});
         tx.payload = {1, 2, 3};
         return ChainFixture::sign(tx);
       },
       "too large for the native subnetwork"},
      {"request payload above 65,536 bytes",
       [](ChainFixture& f) {
         auto tx = ChainFixture::spend(f.fund(1, kCoin), {kCoin - kFee});
         tx.subnetworkId = sdk::kAiRequestSubnetworkId;
         // 65,537 bytes is one byte above the request subnetwork's limit.
         tx.payload.assign(65'537, 'x');
         return ChainFixture::sign(tx);
       },
       "too large for its subnetwork"},
      {"unknown subnetwork",
       [](ChainFixture& f) {
         auto tx = ChainFixture::spend(f.fund(1, kCoin), {kCoin - kFee});
         // Changing the first byte of a valid subnetwork id gives one the node does not know.
         tx.subnetworkId[0] = 0x09;
         return ChainFixture::sign(tx);
       },
       "unknown subnetwork"},
      {"coinbase input younger than 1000 DAA",
       [](ChainFixture& f) {
         auto coins = f.fund(1, kCoin, true);
         // Each mined block adds one to the coin's age, so 998 blocks give the age of 998 named in
         // the reason.
         for (int i = 0; i < 998; ++i) f.mine();
         return ChainFixture::sign(ChainFixture::spend(coins, {kCoin - kFee}));
       },
       "coinbase input is not mature (age 998 of 1000 DAA)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChainFixture fixture;
    auto tx = c.build(fixture);
    // The mempool size is read after build, which may itself have submitted something, so a
    // refusal must leave it unchanged.
    size_t mempool = fixture.chain().mempoolSize();
    EXPECT_THAT(fixture.rejection(tx), HasSubstr(c.reason));
    EXPECT_EQ(fixture.chain().mempoolSize(), mempool);
  }
}

TEST(ChainValidation, CoinbaseCoinsBecomeSpendableAt1000Daa) {
  ChainFixture fixture;
  auto coins = fixture.fund(1, kCoin, true);
  // After 999 blocks the coin is still immature. The next block brings its age to 1000, where it
  // is accepted, so the limit is inclusive.
  for (int i = 0; i < 999; ++i) fixture.mine();
  auto tx = ChainFixture::sign(ChainFixture::spend(coins, {kCoin - kFee}));
  EXPECT_THAT(fixture.rejection(tx), HasSubstr("not mature"));
  fixture.mine();
  EXPECT_EQ(fixture.rejection(tx), "accepted");
}

TEST(ChainValidation, StricterOrdinaryMaturityNamesMaturityButNotCoinbase) {
  ChainFixture fixture(10);
  auto coins = fixture.fund(1, kCoin);
  auto tx = ChainFixture::sign(ChainFixture::spend(coins, {kCoin - kFee}));
  std::string reason = fixture.rejection(tx);
  EXPECT_THAT(reason, HasSubstr("is not mature"));
  EXPECT_THAT(reason, Not(HasSubstr("coinbase")));  // wallets tell the two maturities apart by this word
  // Ten blocks meet the ordinary maturity of 10.
  for (int i = 0; i < 10; ++i) fixture.mine();
  EXPECT_EQ(fixture.rejection(tx), "accepted");
}

TEST(ChainValidation, AcceptedTransactionMovesCoinsInTheIndex) {
  ChainFixture fixture;
  // Eighty inputs stay under the mass limit that a hundred break.
  auto coins = fixture.fund(80, kCoin);
  const std::string other = kOtherKey.toAddress("devnet").toString();
  sdk::Tavi otherBefore = fixture.chain().utxos().balance(other);
  const sdk::Tavi burnedBefore = fixture.chain().totalBurned();
  auto tx = ChainFixture::sign(ChainFixture::spend(coins, {80 * kCoin - kFee}));
  sdk::Hash32 id = fixture.chain().submit(tx);
  // submit returns the transaction id that sdk::transactionId computes.
  EXPECT_EQ(id, sdk::transactionId(tx));
  EXPECT_TRUE(fixture.chain().inMempool(id));

  const Block& block = fixture.mine();
  EXPECT_FALSE(fixture.chain().inMempool(id));
  // The spend follows the coinbase, so it is the block's last transaction.
  EXPECT_EQ(block.txIds.back(), id);
  // Spending all 80 coins leaves the funding address with no coins and a balance of zero.
  EXPECT_EQ(fixture.chain().utxos().countOf(fixture.address()), 0u);
  EXPECT_EQ(fixture.chain().utxos().balance(fixture.address()), 0u);
  for (const auto& coin : coins) EXPECT_EQ(fixture.chain().utxos().find(coin.outpoint), nullptr);
  const sdk::UtxoEntry* created = fixture.chain().utxos().find({id, 0});
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->address, other);
  // The new coin takes the DAA score of the block that accepted it.
  EXPECT_EQ(created->blockDaaScore, block.daaScore);
  EXPECT_FALSE(created->isCoinbase);
  // The coinbase of the new block also pays `other`.
  EXPECT_EQ(fixture.chain().utxos().balance(other), otherBefore + 80 * kCoin - kFee + 500'000'000);
  EXPECT_EQ(fixture.chain().totalBurned() - burnedBefore, kFee);  // the fee is burned, not paid

  const auto& history = fixture.chain().historyOf(fixture.address());
  ASSERT_EQ(history.size(), 2u);  // funded, then spent
  EXPECT_TRUE(history.back().isSpend);
  // The spend entry records the 80 × kCoin taken from the address, not the smaller amount paid
  // out.
  EXPECT_EQ(history.back().amount, 80 * kCoin);
}

// A block with two transactions spending the same coin is refused as a whole. Neither spend takes
// effect and the block count stays the same.
TEST(ChainValidation, ABadBlockFromStorageChangesNothing) {
  ChainFixture fixture;
  auto coins = fixture.fund(1, kCoin);
  Block block;
  block.selectedParent = fixture.chain().sink().hash;
  block.daaScore = fixture.chain().sink().daaScore + 1;
  block.blueScore = fixture.chain().sink().blueScore + 1;
  block.transactions = {makeCoinbase(block.blueScore, 1, sdk::payToPublicKeyScript(kKey.xOnlyPublicKey()), {}),
                        ChainFixture::spend(coins, {kCoin - kFee}), ChainFixture::spend(coins, {kCoin - kFee - 1})};
  // The ids are filled in before hashing, so the block hash covers them.
  for (const auto& tx : block.transactions) block.txIds.push_back(sdk::transactionId(tx));
  block.hash = computeBlockHash(block);
  size_t blocks = fixture.chain().blocks().size();
  EXPECT_THROW(fixture.chain().applyBlock(block), Error);
  EXPECT_EQ(fixture.chain().blocks().size(), blocks);
  EXPECT_NE(fixture.chain().utxos().find(coins[0].outpoint), nullptr);
}

}  // namespace
}  // namespace tavro::devnet
