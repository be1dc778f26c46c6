// Stored registry records and the alias and phrase text rules.
#include <gtest/gtest.h>

#include "engine/engine_test_support.h"
#include "engine/registry/wallet_records.h"

namespace tavro::engine {
namespace {

using testing::TempDir;

size_t codePoints(const std::string& utf8) {
  size_t count = 0;
  // Counts bytes that are not UTF-8 continuation bytes, that is the code points of valid UTF-8.
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}

TEST(CleanAliasTest, FoldsTrimsCutsAndFallsBack) {
  struct Case {
    std::optional<std::string> text;
    size_t n;
    std::string expected;
  } cases[] = {
      {"  My \t savings\r\n\n wallet  ", 1, "My savings wallet"},
      {" \t\r\n ", 3, "Wallet 3"},
      {std::nullopt, 2, "Wallet 2"},
      {"", 7, "Wallet 7"},
      {std::string(50, 'x'), 1, std::string(40, 'x')},
      // Unicode white space (no-break, ideographic, line separator) folds too.
      {"a\u00a0\u00a0b\u3000c\u2028d", 1, "a b c d"},
      // Control characters other than white space are dropped.
      {"ev\x1bil\x01 na\x7fme", 1, "evil name"},
      {"\x07\x08", 4, "Wallet 4"},
  };
  // Each run of whitespace folds to one space, the ends are trimmed, and the name is cut at 40.
  // Blank, empty or absent text falls back to "Wallet n", n being the number passed in, as does
  // text made only of dropped control characters.
  for (const Case& c : cases) {
    std::optional<std::string_view> text;
    if (c.text) text = *c.text;
    EXPECT_EQ(cleanAlias(text, c.n), c.expected) << (c.text ? *c.text : "<none>");
  }
}

TEST(CleanAliasTest, CutsAtCharactersNotBytes) {
  // 45 four-byte emoji and 45 three-byte CJK characters keep 40 whole ones.
  std::string emoji;
  std::string cjk;
  for (int i = 0; i < 45; ++i) emoji += "\U0001F600", cjk += "\u94b1";
  // The cut counts characters: 40 emoji of four bytes make 160 bytes, and 40 CJK characters of
  // three bytes make 120.
  EXPECT_EQ(cleanAlias(emoji, 1).size(), 40u * 4);
  EXPECT_EQ(cleanAlias(cjk, 1).size(), 40u * 3);

  // A 10,000-character paste with every kind of line break still gives a
  // valid 40-character name.
  std::string paste;
  while (paste.size() < 10000) paste += "word\r\n\t\u00e9\u00e9 ";
  std::string alias = cleanAlias(paste, 1);
  EXPECT_EQ(codePoints(alias), 40u);
  // The repeated chunk folds to "word éé ": 4 + 1 + 4 + 1 = 10 bytes, since each é takes two
  // bytes.
  EXPECT_EQ(alias.substr(0, 10), "word \u00e9\u00e9 ");
}

TEST(CleanAliasTest, InvalidUtf8BecomesReplacementCharactersThatJsonAccepts) {
  std::string broken = "ab\xff\xc3 c\xe2\x82";
  std::string alias = cleanAlias(broken, 1);
  // Each stray byte here becomes its own U+FFFD, including both bytes of the cut-off sequence at
  // the end, so the JSON dump, which throws on invalid UTF-8, succeeds.
  EXPECT_EQ(alias, "ab\uFFFD\uFFFD c\uFFFD\uFFFD");
  EXPECT_NO_THROW(nlohmann::json(alias).dump());
}

TEST(FoldWhitespaceTest, TrimsAndFoldsAPastedPhrase) {
  // The trailing no-break space counts as whitespace and is trimmed like the ASCII blanks.
  EXPECT_EQ(foldWhitespace("\n  zoo\t\tzoo \r\n wrong \u00a0"), "zoo zoo wrong");
  EXPECT_EQ(foldWhitespace(" \t "), "");
}

class StoredRecordsTest : public ::testing::Test {
 protected:
  TempDir dir;
  KeyValueStore store{dir.path() / "store.db"};
};

TEST_F(StoredRecordsTest, MapsKeepOnlyTextMembers) {
  struct Case {
    const char* stored;
    StringMap expected;
  } cases[] = {
      {R"({"k1":"tvx1:aa","k2":42,"k3":null,"k4":{"x":"y"},"k5":"tvx1:bb"})", {{"k1", "tvx1:aa"}, {"k5", "tvx1:bb"}}},
      {R"(["tvx1:aa"])", {}},
      {R"("just text")", {}},
      {R"({"k1":"tvx1:aa")", {}},  // cut off
      {"not json at all", {}},
      {R"({"k":1e400,"j":"ok"})", {}},  // a number past double range spoils the text
  };
  // Only string members of an object are kept; an array, plain text, or text that does not parse
  // as a whole, as with 1e400, which is past double range, gives an empty map.
  for (const Case& c : cases) {
    store.set(kSeedsKey, c.stored);
    EXPECT_EQ(readStringMap(store, kSeedsKey), c.expected) << c.stored;
  }
  store.remove(kSeedsKey);
  // A removed key reads as an empty map.
  EXPECT_TRUE(readStringMap(store, kSeedsKey).empty());
}

TEST_F(StoredRecordsTest, HiddenListIsAnArrayOfTexts) {
  struct Case {
    const char* stored;
    std::vector<std::string> expected;
  } cases[] = {
      {R"(["a",1,"b",null,["c"]])", {"a", "b"}},
      {R"({"0":"a"})", {}},
      {R"("a")", {}},
      {"[", {}},
  };
  // Only strings at the top level of an array are kept; the nested ["c"] and any non-array text
  // give nothing.
  for (const Case& c : cases) {
    store.set(kHiddenKey, c.stored);
    EXPECT_EQ(readHiddenWallets(store), c.expected) << c.stored;
  }
}

TEST_F(StoredRecordsTest, HugeAndDeepValuesReadWithoutHarm) {
  // 200000 levels of nesting must read as an empty map, while a 1 MiB alias comes back whole.
  store.set(kAliasesKey, std::string(200000, '[') + std::string(200000, ']'));
  EXPECT_TRUE(readStringMap(store, kAliasesKey).empty());

  std::string longAlias(1 << 20, 'n');
  store.set(kAliasesKey, nlohmann::json{{"acc", longAlias}}.dump());
  EXPECT_EQ(readStringMap(store, kAliasesKey).at("acc").size(), longAlias.size());
}

TEST_F(StoredRecordsTest, WritesReportARefusedStore) {
  // The hook refuses only the hidden-list key: that write reports false and stores nothing, while
  // the alias write succeeds.
  store.setWriteFailureHook([](std::string_view key) { return key == kHiddenKey; });
  EXPECT_FALSE(writeHiddenWallets(store, {"a"}));
  EXPECT_TRUE(writeStringMap(store, kAliasesKey, {{"a", "Alias"}}));
  EXPECT_TRUE(readHiddenWallets(store).empty());
  EXPECT_EQ(readStringMap(store, kAliasesKey).at("a"), "Alias");
}

TEST_F(StoredRecordsTest, ActiveWalletIsPlainText) {
  EXPECT_FALSE(readActiveWalletId(store));
  // The id is stored as raw text rather than JSON.
  writeActiveWalletId(store, "0123abcd");
  EXPECT_EQ(store.get(kActiveWalletKey), "0123abcd");
  EXPECT_EQ(readActiveWalletId(store), "0123abcd");
  store.setWriteFailureHook([](std::string_view) { return true; });
  // A refused write does not throw and leaves the earlier id in place.
  EXPECT_NO_THROW(writeActiveWalletId(store, "other"));
  EXPECT_EQ(readActiveWalletId(store), "0123abcd");
}

TEST_F(StoredRecordsTest, LegacySeedMovesOnceAndStays) {
  // Migration copies the legacy blob into the seeds map under the given id. It does nothing when
  // there is no legacy blob or the id is empty, never overwrites an entry already under that id,
  // and keeps the legacy key.
  migrateLegacySeedBlob(store, "kd1");
  EXPECT_FALSE(store.get(kSeedsKey));  // nothing to move

  store.set(kLegacySeedKey, "tvx1:legacy");
  migrateLegacySeedBlob(store, "");
  EXPECT_FALSE(store.get(kSeedsKey));

  store.set(kSeedsKey, R"({"kd1":"tvx1:current"})");
  migrateLegacySeedBlob(store, "kd1");
  EXPECT_EQ(readStringMap(store, kSeedsKey).at("kd1"), "tvx1:current");

  migrateLegacySeedBlob(store, "kd2");
  EXPECT_EQ(readStringMap(store, kSeedsKey), (StringMap{{"kd1", "tvx1:current"}, {"kd2", "tvx1:legacy"}}));
  EXPECT_EQ(store.get(kLegacySeedKey), "tvx1:legacy");
}

}  // namespace
}  // namespace tavro::engine
