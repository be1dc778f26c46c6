// The rules of the host's secret copy (a recovery phrase on the clipboard):
// what may be copied, for how long, and when the wallet's lock ends it.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::host {

// The page's command that copies a secret: args {"text": <string>}, result true.
inline constexpr std::string_view kCopySecretCommand = "copy_secret";

// A phrase with its numbered list is under 1 KB; anything far larger is not
// a secret of ours.
inline constexpr size_t kMaxSecretCopyBytes = 16 * 1024;

// How long a copied secret stays on the clipboard.
inline constexpr std::chrono::milliseconds kSecretClipboardLifetime{60'000};

// The text a copy_secret request asks to copy. Throws tavro::Error with the
// message for the page when the argument is missing, not text, empty or over
// kMaxSecretCopyBytes.
std::string secretCopyText(const nlohmann::json& args);

// Whether a wallet is open according to a pushed state message
// ({"event":"state","state":{"isOpen":…}}); nothing when the text says
// neither.
std::optional<bool> walletOpenInPush(std::string_view pushText);

// Clears the copied secret on lock: true when the engine went from an open
// wallet to none between two pushes.
inline bool lockedBetween(std::optional<bool> wasOpen, std::optional<bool> isOpen) {
  return wasOpen.value_or(false) && isOpen.has_value() && !*isOpen;
}

}  // namespace tavro::host
