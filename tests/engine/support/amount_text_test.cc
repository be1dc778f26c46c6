// The amount texts of the screens, against the case table the TypeScript
// copy also runs (tests/data/amount-text-cases.json).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

#include "engine/support/amount_text.h"
#include "sdk/error.h"

namespace tavro::engine {
namespace {

using nlohmann::json;

// The case table is parsed once, on the first call, from the folder given by TAVRO_TEST_DATA_DIR.
const json& cases() {
  static const json table = [] {
    std::ifstream in(std::string(TAVRO_TEST_DATA_DIR) + "/amount-text-cases.json");
    return json::parse(in);
  }();
  return table;
}

// A signed decimal text as (magnitude, negative).
std::pair<Tavi, bool> signedAmount(const std::string& text) {
  // "-150" gives {150, true} and "42" gives {42, false}.
  const bool negative = text.starts_with('-');
  return {std::stoull(text.substr(negative ? 1 : 0)), negative};
}

// Both formatters take the magnitude and the sign separately, as signedAmount splits them.
TEST(AmountText, FormatsEveryTableCase) {
  for (const json& c : cases()["formatTavi"]) {
    auto [amount, negative] = signedAmount(c["tavi"]);
    EXPECT_EQ(formatTavi(amount, negative), c["text"]) << c.dump();
  }
  for (const json& c : cases()["formatTaviShort"]) {
    auto [amount, negative] = signedAmount(c["tavi"]);
    EXPECT_EQ(formatTaviShort(amount, negative), c["text"]) << c.dump();
  }
  for (const json& c : cases()["groupThousands"]) {
    EXPECT_EQ(groupThousands(c["text"].get<std::string>()), c["grouped"]) << c.dump();
  }
}

// Each case either reads to "tavi" or fails with exactly "error".
template <typename Read>
void expectReadings(const json& list, Read read) {
  // An empty list fails, so a section with no cases cannot pass without checking anything.
  ASSERT_FALSE(list.empty());
  for (const json& c : list) {
    const std::string text = c["text"];
    if (c.contains("tavi")) {
      try {
        // The table holds tavi amounts as decimal strings, so the result is compared as text.
        EXPECT_EQ(std::to_string(read(text)), c["tavi"]) << c.dump();
      } catch (const Error& e) {
        ADD_FAILURE() << c.dump() << " failed with " << e.what();
      }
    } else {
      try {
        // A read that succeeds where an error was expected is reported with the value it produced.
        Tavi value = read(text);
        ADD_FAILURE() << c.dump() << " read as " << value;
      } catch (const Error& e) {
        EXPECT_EQ(e.what(), c["error"].get<std::string>()) << c.dump();
      }
    }
  }
}

TEST(AmountText, ReadsEveryTableCase) {
  expectReadings(cases()["corvaToTavi"], [](const std::string& text) { return corvaToTavi(text); });
  expectReadings(cases()["parseAmountText"], [](const std::string& text) { return parseAmountText(text); });
}

}  // namespace
}  // namespace tavro::engine
