// The recovery-phrase text file ("tavro-recovery-phrase.txt") that
// onboarding offers, and reading the words back from such a text.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::engine {

inline constexpr char kRecoveryPhraseFileName[] = "tavro-recovery-phrase.txt";
inline constexpr char kWalletBackupFileName[] = "tavro-wallet-backup.txt";

// The phrase part of the file: the words joined by single spaces, an empty
// line, then one line per word — its position from 1 right-aligned in two
// characters, ". ", the word. Joined by LF this is also the clipboard text.
std::vector<std::string> phraseLines(const std::vector<std::string>& words);

// The whole file: four comment lines (the third names the word count, the
// fourth the time of writing in ISO 8601 UTC with milliseconds), an empty
// line, phraseLines, and a final empty line; lines joined by CR LF.
std::string recoveryPhraseFileText(const std::vector<std::string>& words,
                                   std::chrono::system_clock::time_point writtenAt);

// The words of a recovery-phrase text. Lines whose first non-blank character
// is "#" are skipped. When at least 12 lines read "<number>. word" or
// "<number>) word", their words ordered by number (ties keep file order);
// otherwise every run of the letters a to z in the remaining text, lower-case.
std::vector<std::string> parseRecoveryPhraseFile(std::string_view text);

}  // namespace tavro::engine
