/*
 * Tests the decimal text parsers. corvaToTavi reads TVO amounts with at most eight fraction digits
 * into tavi, 1 TVO being 100'000'000 tavi; parseDecimalU64 reads plain unsigned digits.
 */
#include <gtest/gtest.h>

#include <optional>

#include "sdk/amount.h"

namespace tavro::sdk {
namespace {

TEST(TxAmount, CorvaToTaviReadsDecimalTvo) {
  // The largest accepted value, 184467440737.09551615, is UINT64_MAX written with eight decimals.
  // One tavi more, a ninth fraction digit, a sign, an exponent, spaces or non-ASCII digits all
  // give nullopt.
  const std::vector<std::pair<const char*, std::optional<Tavi>>> cases = {
      {"1", 100'000'000},
      {"0", 0},
      {"0.00000001", 1},
      {"12.5", 1'250'000'000},
      {".5", 50'000'000},
      {"5.", 500'000'000},
      {"007.10", 710'000'000},
      {"184467440737.09551615", UINT64_MAX},
      {"184467440737.09551616", std::nullopt},
      {"184467440738", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"1.123456789", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1e8", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1,5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"0x10", std::nullopt},
      {"\xd9\xa1", std::nullopt},  // a non-ASCII digit
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(corvaToTavi(text), expected) << '"' << text << '"';
  }
}

TEST(TxAmount, ParseDecimalU64AcceptsDigitsOnlyUpToTheLimit) {
  EXPECT_EQ(parseDecimalU64("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(parseDecimalU64("0"), 0u);
  // Rejects empty text, one past UINT64_MAX, a sign, a decimal point, a leading space and trailing
  // letters.
  for (const char* bad : {"", "18446744073709551616", "-0", "1.0", " 7", "7a"}) {
    EXPECT_EQ(parseDecimalU64(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace tavro::sdk
