// The recovery-phrase text file: writing it and reading the words back.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/registry/recovery_phrase_file.h"

namespace tavro::engine {
namespace {

// Splits on whitespace only, so the expected word lists can be written as plain text.
std::vector<std::string> wordsOf(const std::string& phrase) {
  std::istringstream in(phrase);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

const std::vector<std::string> kTwelve = wordsOf(
    "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic");

TEST(RecoveryPhraseFileTest, FileTextHasTheFixedLayout) {
  // 2026-03-04T05:06:07.089Z
  auto writtenAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(1772600767089));
  // The expected layout uses CRLF line endings and four comment lines, the last with a UTC
  // millisecond timestamp. The words follow on one line between blank lines, then a list whose
  // numbers are right-aligned in two columns.
  std::string expected =
      "# TAVRO WALLET RECOVERY PHRASE\r\n"
      "# 12 words, in order. Anyone who reads this file can spend your funds.\r\n"
      "# Keep it offline, and delete it from any machine you do not control.\r\n"
      "# Generated 2026-03-04T05:06:07.089Z\r\n"
      "\r\n"
      "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic\r\n"
      "\r\n"
      " 1. ozone\r\n 2. drill\r\n 3. grab\r\n 4. fiber\r\n 5. curtain\r\n 6. grace\r\n"
      " 7. pudding\r\n 8. thank\r\n 9. cruise\r\n10. elder\r\n11. eight\r\n12. picnic\r\n";
  EXPECT_EQ(recoveryPhraseFileText(kTwelve, writtenAt), expected);
}

TEST(RecoveryPhraseFileTest, PhraseLinesAreTheClipboardLines) {
  std::vector<std::string> words(24, "zoo");
  std::vector<std::string> lines = phraseLines(words);
  // 24 words give 26 lines: the words on one line, a blank line, then one numbered line per word;
  // with no words only the first two lines remain.
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], " 1. zoo");
  EXPECT_EQ(lines[25], "24. zoo");
  EXPECT_EQ(phraseLines({}), (std::vector<std::string>{"", ""}));
}

TEST(RecoveryPhraseFileTest, ReadsBackWhatItWrote) {
  std::string text = recoveryPhraseFileText(kTwelve, std::chrono::system_clock::now());
  // Writing and then parsing must give back the same words, for both twelve and twenty-four.
  EXPECT_EQ(parseRecoveryPhraseFile(text), kTwelve);
  std::vector<std::string> twentyFour = wordsOf(
      "legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful legal "
      "winner thank year wave sausage worth title");
  EXPECT_EQ(parseRecoveryPhraseFile(recoveryPhraseFileText(twentyFour, std::chrono::system_clock::now())),
            twentyFour);
}

TEST(RecoveryPhraseFileTest, ParsesEveryForm) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"plain words, any case and spacing", "  Ozone DRILL grab\n\tfiber,curtain;grace  \r\npudding-thank\n",
       wordsOf("ozone drill grab fiber curtain grace pudding thank")},
      {"numbered out of order, both marks, ties keep file order",
       "12) l\n11. k\n10 .x\n 3.c\n1. a\n2) b\n4. d\n5. e\n6. f\n7. g\n8. h\n9. i\n010. j\n",
       // "10 .x" is no numbered line; "010." ties with nothing else and sorts as 10
       wordsOf("a b c d e f g h i j k l")},
      {"eleven numbered lines fall back to all text, numbers as separators",
       "1. ab\n2. cd\n3. ef\n4. gh\n5. ij\n6. kl\n7. mn\n8. op\n9. qr\n10. st\n11. uv\nextra words\n",
       wordsOf("ab cd ef gh ij kl mn op qr st uv extra words")},
      {"comments with leading blanks are skipped in both forms", "  # Words: one two\n\t#x\nthree four\n",
       wordsOf("three four")},
      {"huge numbers order by value",
       "99999999999999999999999. z\n1. a\n2. b\n3. c\n4. d\n5. e\n6. f\n7. g\n8. h\n9. i\n10. j\n"
       "100000000000000000000000. y\n",
       wordsOf("a b c d e f g h i j z y")},
      {"non-ASCII letters separate words", "caf\u00e9 na\u00efve", wordsOf("caf na ve")},
      {"nothing usable", "# only\n\n  \n", {}},
      {"empty", "", {}},
  };
  // As the cases show, letters are lowercased and anything other than an ASCII letter separates
  // words. Lines such as "1." or "2)" are sorted by their numeric value, however large, with ties
  // keeping file order. Once that numbered form is used, other lines such as "10 .x" are dropped,
  // and with only eleven numbered lines the whole text is split instead.
  for (const Case& c : cases) EXPECT_EQ(parseRecoveryPhraseFile(c.text), c.expected) << c.name;
}

TEST(RecoveryPhraseFileTest, NumberedLinesNeedAWholeLineMatch) {
  std::string text;
  for (int i = 1; i <= 12; ++i) text += std::to_string(i) + ". w" + std::string(1, static_cast<char>('a' + i)) + "\n";
  std::vector<std::string> numbered = parseRecoveryPhraseFile(text);
  ASSERT_EQ(numbered.size(), 12u);
  EXPECT_EQ(numbered.front(), "wb");

  // One line with a trailing extra word is not numbered: eleven remain, so
  // the whole text is split instead.
  std::string spoiled = text;
  // This replaces the first line, "1. wb", and no other line matches; that line now fails the
  // whole-line match, so the text falls back to splitting, giving 12 words plus "extra", with
  // "extra" second.
  spoiled.replace(spoiled.find("1. wb"), 5, "1. wb extra");
  std::vector<std::string> fallback = parseRecoveryPhraseFile(spoiled);
  EXPECT_EQ(fallback.size(), 13u);
  EXPECT_EQ(fallback[1], "extra");
}

}  // namespace
}  // namespace tavro::engine
