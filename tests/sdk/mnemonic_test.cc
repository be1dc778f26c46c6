/*
 * Checks the recovery-phrase code against published data files: the embedded English word list,
 * and the 24 English vectors. Each vector is an array of entropy hex, phrase, seed and extended
 * private key, and the seeds use the passphrase "TREZOR". Mnemonic::validate accepts only exact
 * 12- or 24-word phrases with a correct checksum. Stray whitespace, case changes, unknown words
 * and other standard lengths are all rejected. The constructor rejects bad phrases with a fixed
 * message, and random() defaults to 24 words.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

#include "sdk/bip32.h"
#include "sdk/bip39_english.h"
#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/mnemonic.h"
#include "key_vectors.h"

namespace tavro::sdk {
namespace {

// Only the "english" array of the vector file is used.
nlohmann::json bip39Vectors() { return nlohmann::json::parse(testing::readDataFile("bip39-vectors.json"))["english"]; }

// Splitting with operator>> collapses runs of whitespace, so this helper cannot represent the
// double-space or leading-space cases. Those cases are written out literally below.
std::vector<std::string> words(const std::string& phrase) {
  std::vector<std::string> out;
  std::istringstream in(phrase);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  // Joins with single spaces and no leading space: {"a", "b"} gives "a b".
  for (const auto& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

TEST(Mnemonic, EmbeddedWordListIsThePublishedOne) {
  std::string joined;
  // A newline after every word, the last one included, means the data file must end with a newline
  // and contain no CR characters for the comparison to pass.
  for (std::string_view word : kBip39English) joined.append(word).push_back('\n');
  EXPECT_EQ(joined, testing::readDataFile("bip39-english.txt"));
}

TEST(Mnemonic, PassesEveryBip39Vector) {
  const auto vectors = bip39Vectors();
  ASSERT_EQ(vectors.size(), 24u);
  for (const auto& v : vectors) {
    const std::string phrase = v[1];
    SCOPED_TRACE(phrase);
    // The phrase must be rebuilt exactly from the vector's entropy, not merely be accepted.
    EXPECT_EQ(Mnemonic::fromEntropy(fromHex(v[0].get<std::string>())).phrase(), phrase);
    const Mnemonic mnemonic(phrase);
    const std::string seed = mnemonic.toSeed("TREZOR");
    EXPECT_EQ(seed, v[2]);
    EXPECT_EQ(XPrv(seed).toString(), v[3]);
    const size_t count = words(phrase).size();
    // Every vector has a valid checksum, but the vectors also include lengths other than 12 and
    // 24, and validate must reject those.
    EXPECT_EQ(Mnemonic::validate(phrase), count == 12 || count == 24);
  }
}

TEST(Mnemonic, ValidateAcceptsOnlyWellFormedTwelveOrTwentyFourWords) {
  const std::string twelve = "legal winner thank year wave sausage worth useful legal winner thank yellow";
  const std::string twentyFour =
      "void come effort suffer camp survey warrior heavy shoot primary clutch crush "
      "open amazing screen patrol group space point ten exist slush involve unfold";
  ASSERT_TRUE(Mnemonic::validate(twelve));
  ASSERT_TRUE(Mnemonic::validate(twentyFour));

  // Changing any single word of a 24-word phrase breaks its checksum (or,
  // rarely, keeps it: a changed last word keeps it with probability 1/256).
  auto w = words(twentyFour);
  int failures = 0;
  // The loop stops before the last word, whose changes can keep the checksum valid. That leaves 23
  // positions, all of which must fail.
  for (size_t i = 0; i + 1 < w.size(); ++i) {
    auto changed = w;
    // Swapping between two list words guarantees the replacement differs from the original and is
    // still a valid list word.
    changed[i] = changed[i] == "abandon" ? "ability" : "abandon";
    failures += Mnemonic::validate(join(changed)) ? 0 : 1;
  }
  EXPECT_EQ(failures, 23);

  auto dropped = w;
  dropped.pop_back();
  // Each case breaks one rule: empty input, surrounding or doubled spaces, a capital letter, a
  // word not in the list, 23 words, a 24-word checksum mismatch, an 18-word phrase, and one huge
  // token.
  const std::string cases[] = {
      "",
      twelve + " ",
      " " + twelve,
      "legal  winner thank year wave sausage worth useful legal winner thank yellow",
      "Legal winner thank year wave sausage worth useful legal winner thank yellow",
      "legal winner thank year wave sausage worth useful legal winner thank yellowish",
      "legal winner thank year wave sausage worth useful legal winner thank yell\xc3\xb6w",
      join(dropped),
      twelve + " " + twelve,  // 24 words, bad checksum
      // 18 words with a valid checksum: a standard length a wallet does not take.
      "legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth useful legal will",
      std::string(100000, 'a'),
  };
  for (const std::string& bad : cases) EXPECT_FALSE(Mnemonic::validate(bad)) << bad.substr(0, 120);
}

TEST(Mnemonic, ConstructorRejectsInvalidPhrasesWithoutEchoingThem) {
  // Only the last word differs from a valid phrase, so the words are all in the list but the
  // checksum fails.
  const std::string bad = "legal winner thank year wave sausage worth useful legal winner thank thank";
  try {
    Mnemonic m(bad);
    FAIL() << "accepted an invalid phrase";
  } catch (const Error& e) {
    // The message is a fixed text, so the rejected phrase never appears in errors or logs.
    EXPECT_STREQ(e.what(), "Invalid recovery phrase.");
  }
  const Mnemonic m("legal winner thank year wave sausage worth useful legal winner thank yellow");
  // A passphrase containing bytes above 0x7F makes toSeed throw, even though the phrase itself is
  // valid.
  EXPECT_THROW(m.toSeed("p\xc3\xa4ss"), Error);
}

TEST(Mnemonic, RandomPhrasesAreValidAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    const Mnemonic m = Mnemonic::random();
    EXPECT_EQ(words(m.phrase()).size(), 24u);
    EXPECT_TRUE(Mnemonic::validate(m.phrase()));
    seen.insert(m.phrase());
  }
  // Eight random phrases that are all distinct show that random() is not drawing from a fixed
  // source.
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_TRUE(Mnemonic::validate(Mnemonic::random(12).phrase()));
  // Only 12 and 24 are accepted as word counts.
  for (int count : {0, 11, 13, 18, 25}) EXPECT_THROW(Mnemonic::random(count), Error) << count;
  // Entropy of 15 bytes or 36 bytes is rejected.
  EXPECT_THROW(Mnemonic::fromEntropy(Bytes(15, 1)), Error);
  EXPECT_THROW(Mnemonic::fromEntropy(Bytes(36, 1)), Error);
}

}  // namespace
}  // namespace tavro::sdk
