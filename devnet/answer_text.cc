/*
 * Writes a fixed-form Markdown answer for the local devnet instead of running a model. readPrompt
 * recovers the user's message and reply language from the chat's prompt by matching each table
 * entry's closing reply line. generateAnswer writes an opening, a quote of the prompt's first
 * line, key points, a code block and a table in that language, optionally cut to a word limit.
 * countAnswerTokens counts words by the same space, tab and newline rule that limitWords uses.
 */
#include "devnet/answer_text.h"

#include <array>
#include <sstream>

namespace tavro::devnet {
namespace {

// The generator's wording in one language.
struct Phrases {
  std::string_view language;
  std::string_view replyLine;  // the chat's line asking for this language
  std::array<std::string_view, 2> openings;
  std::string_view answeredBy;  // "{model}" follows, then onDevnet
  std::string_view onDevnet;
  std::string_view keyPoints;
  std::string_view questionBytes;  // "{n}" follows, then bytesLong
  std::string_view bytesLong;
  std::string_view generated;
  std::string_view variantWord;
};

// The first entry, English, answers for any language code not listed here.
constexpr std::array<Phrases, 6> kPhrases{{
    {"en", "Reply in English.", {"Here is a short answer.", "Let me walk through it step by step."},
     "Answered by **", "** on the local devnet.", "Key points:", "The question was ", " bytes long.",
     "Answers on this network are generated, not inferred.", "Variant"},
    {"de", "Antworte auf Deutsch.", {"Hier ist eine kurze Antwort.", "Gehen wir es Schritt für Schritt durch."},
     "Beantwortet von **", "** im lokalen Devnet.", "Die wichtigsten Punkte:", "Die Frage war ", " Bytes lang.",
     "Antworten in diesem Netz werden erzeugt, nicht berechnet.", "Variante"},
    {"fr", "Réponds en français.", {"Voici une réponse courte.", "Voyons cela étape par étape."},
     "Réponse de **", "** sur le devnet local.", "Points clés :", "La question faisait ", " octets.",
     "Les réponses de ce réseau sont générées, pas inférées.", "Variante"},
    {"es", "Responde en español.", {"Aquí tienes una respuesta breve.", "Veámoslo paso a paso."},
     "Respondido por **", "** en la devnet local.", "Puntos clave:", "La pregunta tenía ", " bytes.",
     "Las respuestas de esta red se generan, no se infieren.", "Variante"},
    {"ru", "Отвечай на русском языке.", {"Вот краткий ответ.", "Разберём по шагам."},
     "Ответ модели **", "** в локальной devnet.", "Главное:", "Длина вопроса: ", " байт.",
     "Ответы в этой сети генерируются, а не вычисляются моделью.", "Вариант"},
    {"zh", "请用中文回答。", {"这是一个简短的回答。", "我们一步一步来看。"},
     "由 **", "** 在本地开发网回答。", "要点：", "问题长度为 ", " 字节。",
     "本网络的回答是生成的，不是推理得出的。", "变体"},
}};

const Phrases& phrasesFor(std::string_view language) {
  for (const auto& phrases : kPhrases) {
    if (phrases.language == language) return phrases;
  }
  return kPhrases[0];
}

constexpr std::string_view kNewMessageMarker = "Continue the conversation. The user's new message:\n";
constexpr std::string_view kInstructionMarker = "Reply in the language of the user's message below";

// The prompt's first line, cut at a character boundary and with characters
// that would break the Markdown quote or the table replaced.
std::string quotedPrompt(std::string_view prompt) {
  constexpr size_t kMaxBytes = 120;
  std::string line;
  for (char c : prompt) {
    if (c == '\n' || c == '\r') break;
    // Pipes and backticks become apostrophes so the quote cannot end a table cell or open a code
    // span.
    line.push_back(c == '|' || c == '`' ? '\'' : c);
  }
  if (line.size() > kMaxBytes) {
    size_t cut = kMaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line.resize(cut);
    line += "…";
  }
  return line;
}

// Cuts the text after `limit` white-space-separated words.
std::string limitWords(const std::string& text, uint32_t limit) {
  uint32_t words = 0;
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool space = text[i] == ' ' || text[i] == '\n' || text[i] == '\t';
    // The word that would exceed the limit cuts the text just before it, so white space after the
    // last kept word stays: limit 2 on "a b c" returns "a b ".
    if (!space && !inWord && ++words > limit) return text.substr(0, i);
    inWord = !space;
  }
  return text;
}

}  // namespace

PromptReading readPrompt(std::string_view prompt) {
  PromptReading reading{prompt, ""};
  for (const auto& phrases : kPhrases) {
    std::string_view closing = phrases.replyLine;
    // A prompt ending in a blank line plus one language's reply line sets that language and loses
    // both. With no match, the language stays empty and the message is the whole prompt.
    if (prompt.size() >= closing.size() + 2 && prompt.ends_with(closing) &&
        prompt.substr(prompt.size() - closing.size() - 2, 2) == "\n\n") {
      reading.language = phrases.language;
      reading.message = prompt.substr(0, prompt.size() - closing.size() - 2);
      break;
    }
  }
  std::string_view& message = reading.message;
  // The last new-message marker wins, so only the newest user message remains. Failing that, the
  // text after the first blank line following the instruction is kept.
  if (size_t at = message.rfind(kNewMessageMarker); at != std::string_view::npos) {
    message.remove_prefix(at + kNewMessageMarker.size());
  } else if (size_t instruction = message.find(kInstructionMarker); instruction != std::string_view::npos) {
    size_t body = message.find("\n\n", instruction);
    if (body != std::string_view::npos) message.remove_prefix(body + 2);
  }
  return reading;
}

std::string generateAnswer(const AnswerRequest& request) {
  const Phrases& say = phrasesFor(request.language);
  std::string quote = quotedPrompt(request.prompt);
  std::ostringstream out;
  // The variant picks one of the two openings by its parity.
  out << say.openings[request.variant % say.openings.size()] << "\n\n";
  out << "> " << (quote.empty() ? "…" : quote) << "\n\n";
  out << say.answeredBy << request.modelLabel << say.onDevnet << "\n\n";
  out << say.keyPoints << "\n\n";
  // The byte count is of the whole prompt, not of the quoted first line.
  out << "1. " << say.questionBytes << request.prompt.size() << say.bytesLong << "\n";
  out << "2. " << say.generated << "\n";
  out << "3. " << say.variantWord << " " << request.variant % 1000 << ".\n\n";
  out << "```text\nmodel: " << request.modelLabel << "\nprompt_bytes: " << request.prompt.size()
      << "\n```\n\n";
  out << "| Field | Value |\n|---|---|\n";
  out << "| Model | " << request.modelLabel << " |\n";
  out << "| Prompt | " << (quote.empty() ? "-" : quote) << " |\n";
  std::string text = out.str();
  // A maxTokens of 0 means no limit.
  return request.maxTokens == 0 ? text : limitWords(text, request.maxTokens);
}

// Uses the same word rule as limitWords, so an answer cut by it counts at most maxTokens.
uint32_t countAnswerTokens(std::string_view answer) {
  uint32_t words = 0;
  bool inWord = false;
  for (char c : answer) {
    bool space = c == ' ' || c == '\n' || c == '\t';
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  return words;
}

}  // namespace tavro::devnet
