// How the simulated miners read a chat prompt and word their answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "devnet/answer_text.h"

namespace tavro::devnet {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kInstruction =
    "Reply in the language of the user's message below, whatever the language of the material above. "
    "No web search was made for this message.\n\n";

// Each case pairs a raw prompt with the message and reply-language code that readPrompt should
// return. An empty code means no language line was recognised, and that line then stays inside the
// message.
TEST(AnswerText, ReadsTheUsersMessageAndReplyLanguageOfAChatPrompt) {
  struct Case {
    const char* name;
    std::string prompt;
    std::string message;
    std::string language;
  };
  // A trailing "Reply in …" paragraph is cut from the message only when it closes the prompt and
  // names a language the generator speaks. The Italian case and the case with the language line
  // first keep the whole prompt as the message. With history, only the text after "The user's new
  // message:" counts.
  const std::vector<Case> cases = {
      {"bare prompt", "What is a BlockDAG?\n\nReply in English.", "What is a BlockDAG?", "en"},
      {"instruction first", "Current date and time: now.\n\n" + kInstruction + "Qué es un BlockDAG?\n\nResponde en español.",
       "Qué es un BlockDAG?", "es"},
      {"with history",
       "Current date.\n\n" + kInstruction +
           "Conversation so far:\n\nUser: Hi\nAssistant: Hello\n\nContinue the conversation. The user's new message:\n"
           "Et maintenant ?\n\nRéponds en français.",
       "Et maintenant ?", "fr"},
      {"language the generator does not speak", "Ciao, come stai?\n\nRispondi in italiano.",
       "Ciao, come stai?\n\nRispondi in italiano.", ""},
      {"language line not at the end", "Reply in English. What now?", "Reply in English. What now?", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PromptReading reading = readPrompt(c.prompt);
    EXPECT_EQ(reading.message, c.message);
    EXPECT_EQ(reading.language, c.language);
  }
}

TEST(AnswerText, AnswersInTheRequestedLanguageWithinTheTokenCap) {
  // The third field is the token cap: 0 here and 12 below. The last field is the reply-language
  // code, so "de" yields the German attribution line that an empty code omits.
  std::string german = generateAnswer({"Wie geht es?", "GLM-4-9B", 0, 7, "de"});
  EXPECT_THAT(german, HasSubstr("Beantwortet von **GLM-4-9B**"));
  EXPECT_THAT(german, HasSubstr("> Wie geht es?"));
  EXPECT_THAT(german, HasSubstr("| Model | GLM-4-9B |"));
  // The same inputs give the same text.
  EXPECT_EQ(german, generateAnswer({"Wie geht es?", "GLM-4-9B", 0, 7, "de"}));
  EXPECT_THAT(generateAnswer({"Wie geht es?", "GLM-4-9B", 0, 7, ""}), Not(HasSubstr("Beantwortet")));
  std::string capped = generateAnswer({"Wie geht es?", "GLM-4-9B", 12, 7, "de"});
  // The cap of 12 yields an answer of exactly 12 tokens, as countAnswerTokens counts them.
  EXPECT_EQ(countAnswerTokens(capped), 12u);
}

}  // namespace
}  // namespace tavro::devnet
