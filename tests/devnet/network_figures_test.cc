// The devnet's hashrate figure follows its block rate.
#include <gtest/gtest.h>

#include "devnet/coinbase.h"
#include "devnet/network_figures.h"
#include "sdk/keys.h"
#include "sdk/script.h"

namespace tavro::devnet {
namespace {

void mineAt(ChainState& chain, uint64_t timestampMs) {
  const uint64_t blue = chain.sink().blueScore + 1;
  const auto payee = sdk::payToPublicKeyScript(sdk::PrivateKey(std::string(64, '3')).xOnlyPublicKey());
  chain.mineBlock(makeCoinbase(blue, 500'000'000, payee, {}), timestampMs);
}

TEST(EstimatedHashrate, IsTheRecentBlockRateTimesTheWorkPerBlock) {
  ChainState chain{ChainParams{}};
  EXPECT_EQ(estimatedHashrate(chain), 0.0);  // genesis only
  const uint64_t start = chain.sink().timestampMs + 1'000;
  for (uint64_t i = 0; i <= 10; ++i) mineAt(chain, start + i * 200);  // 5 blocks per second
  EXPECT_DOUBLE_EQ(estimatedHashrate(chain), 5 * kHashesPerBlock);
  for (uint64_t i = 0; i < 2 * kHashrateWindowBlocks; ++i) mineAt(chain, start + 2'000 + (i + 1) * 1'000);
  EXPECT_DOUBLE_EQ(estimatedHashrate(chain), kHashesPerBlock);  // only the last blocks count
}

}  // namespace
}  // namespace tavro::devnet
