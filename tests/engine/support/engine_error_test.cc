/*
 * Checks how engine failures become answers for callers. describeFailure takes an exception
 * pointer and produces a FailureAnswer with a kind and a message, and it reports unexpected
 * failures through a logging callback. stageSync puts a stage label before the inner failure's
 * text and keeps that failure's kind. The describe helper collects both the answer and every
 * logged line, so each test can check that only foreign exceptions are logged.
 */
#include "engine/support/engine_error.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "engine/spend/transaction_stage.h"
#include "engine/support/messages.h"

namespace tavro::engine {
namespace {

struct Described {
  FailureAnswer answer;
  std::vector<std::string> logged;
};

// Wraps the exception with make_exception_ptr, since describeFailure takes a pointer. It always
// passes the label engine.send, which the logged line must name.
template <typename Exception>
Described describe(const Exception& failure) {
  Described result;
  result.answer = describeFailure(std::make_exception_ptr(failure), "engine.send",
                                  [&](const std::string& line) { result.logged.push_back(line); });
  return result;
}

TEST(EngineError, OurFailuresKeepTheirMessageAndKind) {
  Described locked = describe(EngineError(kWalletLocked));
  EXPECT_EQ(locked.answer.kind, ErrorKind::Locked);
  EXPECT_EQ(locked.answer.message, "Wallet is locked.");

  Described sdk = describe(Error("Invalid address: unknown prefix."));
  EXPECT_EQ(sdk.answer.kind, ErrorKind::Failed);
  EXPECT_EQ(sdk.answer.message, "Invalid address: unknown prefix.");

  EXPECT_TRUE(locked.logged.empty());
  EXPECT_TRUE(sdk.logged.empty());
}

TEST(EngineError, ALibraryFailureBecomesOursAndIsLoggedWithoutItsText) {
  // nlohmann quotes the text it choked on, which may be a secret.
  bool parsed = true;
  try {
    [[maybe_unused]] nlohmann::json never = nlohmann::json::parse("abandon ability able");
  } catch (const nlohmann::json::parse_error& error) {
    Described described = describe(error);
    EXPECT_EQ(described.answer.kind, ErrorKind::Internal);
    EXPECT_EQ(described.answer.message, kInternalFailure.text);
    ASSERT_EQ(described.logged.size(), 1u);
    EXPECT_TRUE(described.logged[0].starts_with("[wallet] unexpected failure in engine.send ("));
    // The logged line may say what kind of failure it was, but it must not contain any of the text
    // that parse was given.
    EXPECT_EQ(described.logged[0].find("abandon"), std::string::npos) << described.logged[0];
    parsed = false;
  }
  // This fails only if parse accepted the words, because then every check inside the catch block
  // would have been skipped.
  EXPECT_FALSE(parsed);

  // A thrown int is not an exception class at all, yet it still maps to Internal.
  FailureAnswer unknown = describeFailure(std::make_exception_ptr(42), "engine.open", [](const std::string&) {});
  EXPECT_EQ(unknown.kind, ErrorKind::Internal);
}

TEST(EngineError, AStageKeepsTheKindOfWhatFailedInside) {
  auto kindThrough = [](auto failure) {
    try {
      stageSync("sign", [&]() -> int { throw failure; });
    } catch (const EngineError& staged) {
      return std::pair(staged.kind(), std::string(staged.what()));
    }
    return std::pair(ErrorKind::Internal, std::string());
  };
  EXPECT_EQ(kindThrough(EngineError(ErrorKind::Timeout, "late")), std::pair(ErrorKind::Timeout, std::string("[sign] late")));
  // A standard exception thrown inside the stage comes out as a Failed EngineError, with the stage
  // label before its text.
  EXPECT_EQ(kindThrough(std::runtime_error("odd")), std::pair(ErrorKind::Failed, std::string("[sign] odd")));
}

TEST(EngineError, EveryKindHasItsOwnName) {
  std::set<std::string> names;
  for (ErrorKind kind : kEveryErrorKind) names.insert(toString(kind));
  // Equal sizes prove that no two kinds share a name, since the set drops duplicates.
  EXPECT_EQ(names.size(), kEveryErrorKind.size());
  EXPECT_TRUE(names.count("locked") && names.count("internal") && names.count("outcome_unknown"));
}

}  // namespace
}  // namespace tavro::engine
