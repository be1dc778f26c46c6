// How an answer is shown: the ticker's split and mistyped forms corrected,
// whether it looks cut at its token cap, and the answer and waiting times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::chat {

// "T-V-O" and "T-T-V-O" standing as words joined; capital-letter tokens that
// are near misses of the ticker ("TOV", "TVVO", "TTBO", …) replaced by "TVO",
// or "TTVO" when they open with a second "T". The ticker itself and the
// ordinary abbreviations of chat/data/answer_ticker_exemptions.txt stay.
std::string correctTicker(std::string_view answer);

// The trimmed answer is not empty, has at least half of `maxTokens` words
// and does not end in a closing character (. ! ? … 。 : ; » " ' ” ’ ) ] ` * |).
bool looksCut(std::string_view answer, uint64_t maxTokens);

// The most of an answer the chat keeps: longer answers are a miner's fault
// or malice, and every byte is drawn by the page.
inline constexpr size_t kMaxAnswerBytes = 256 * 1024;
inline constexpr char kAnswerCutNote[] =
    "\n\n*The wallet kept only the first 256 KB of this answer: the rest was too long to show.*";

// `answer` whole when it fits in kMaxAnswerBytes; else its first part, cut
// at a character boundary (a line end when one is near), then kAnswerCutNote,
// together within kMaxAnswerBytes. A kept answer is kept again unchanged.
std::string capAnswer(std::string answer);

// Whole seconds of `ms` (rounded, never negative): "42 s" under a minute,
// else "3 min 07 s".
std::string durationText(int64_t ms);

}  // namespace tavro::chat
