// Choosing the reply language: one case per rule, in the rules' order.
#include <gtest/gtest.h>

#include "chat/reply_language.h"

namespace tavro::chat {
namespace {

// Checks detectLanguage on a table of texts, one per rule in the order the rules are tried, so an
// earlier rule decides. Scripts come first, with kana beating ideographs, then text with no
// letters, then Latin-script word lists. Among the lists, a tie or words found in no list give no
// language, and matching ignores case. A second test shows that only a leading prefix of the text
// is read. A third shows that replyLanguageLine writes its instruction in the detected language,
// or returns an empty string when none is found.
TEST(DetectLanguage, OneCasePerRule) {
  struct Case {
    std::string text;
    // An empty optional means no language is detected.
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"東京は今日雨です", "ja"},  // kana wins over ideographs
      {"한국어로 질문", "ko"},
      {"比特币价格", "zh"},
      {"یہ کیا ہے", "ur"},
      {"این چیست", "fa"},
      {"ما هو السعر", "ar"},
      {"מה המחיר", "he"},
      {"ราคาเท่าไหร่", "th"},
      {"कीमत क्या है", "hi"},
      {"Τι κάνεις σήμερα", "el"},
      {"Как дела сегодня", "ru"},
      {"Як справи і що нового", "uk"},
      {"ЯК СПРАВИ І ЩО", "uk"},
      {"12345 67", std::nullopt},
      {"🙂🙂 !!", std::nullopt},
      {"Xin chào, bạn khỏe không?", "vi"},
      {"Bonjour, comment ça va ?", "fr"},
      {"What is the price of gold?", "en"},
      {"Wie viel kostet das heute?", "de"},
      {"¿Cuánto cuesta el pan hoy?", "es"},
      {"Ciao, come stai oggi?", "it"},
      {"Olá, você pode me ajudar?", "pt"},
      {"Hoe gaat het met jou?", "nl"},
      {"Cześć, jak się masz?", "pl"},
      {"Merhaba, bu ne?", "tr"},
      {"Halo, apa kabar? Saya baik.", "id"},
      {"la", std::nullopt},             // French, Spanish and Italian tie
      {"xyzzy plugh", std::nullopt},    // words, but in no list
      {"C'EST QUOI ÇA", "fr"},          // lists are matched on the lower-cased text
      {"Continue exactly where you stopped.", "en"},
  };
  for (const Case& c : cases) EXPECT_EQ(detectLanguage(c.text), c.code) << c.text;
}

TEST(DetectLanguage, LooksOnlyAtTheFirst2000Units) {
  // The 1,999 digits leave at most one unit of the Cyrillic text inside the window, so nothing is
  // found; with 1,990 digits enough of it fits to read as Russian.
  EXPECT_EQ(detectLanguage(std::string(1'999, '1') + "Как дела"), std::nullopt);
  EXPECT_EQ(detectLanguage(std::string(1'990, '1') + "Как дела"), "ru");
}

TEST(ReplyLanguageLine, GivesTheLanguagesLineOrNothing) {
  EXPECT_EQ(replyLanguageLine("Bonjour, comment ça va ?"), "Réponds en français.");
  EXPECT_EQ(replyLanguageLine("Wie viel kostet das heute?"), "Antworte auf Deutsch.");
  EXPECT_EQ(replyLanguageLine("東京は今日雨です"), "日本語で答えてください。");
  EXPECT_EQ(replyLanguageLine("یہ کیا ہے"), "اردو میں جواب دیں۔");
  EXPECT_EQ(replyLanguageLine("2026"), "");
}

}  // namespace
}  // namespace tavro::chat
