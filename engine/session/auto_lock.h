// The stored auto-lock setting: minutes without input after which the app
// locks the wallet; 0 means never.
#pragma once

#include <optional>
#include <string_view>

namespace tavro::engine {

class KeyValueStore;

inline constexpr char kAutoLockMinutesKey[] = "tavro.autoLockMinutes";
inline constexpr int kDefaultAutoLockMinutes = 5;
inline constexpr int kMaxAutoLockMinutes = 1440;

// Reads the setting: absent or not a finite number → 5; otherwise the number
// rounded down and clamped to 0..1440 (blank text reads as 0). Never fails.
int loadAutoLockMinutes(KeyValueStore& store);

// Rounds down, clamps to 0..1440 and stores the decimal text. A store failure
// is passed on; NaN is refused.
void saveAutoLockMinutes(KeyValueStore& store, double minutes);

// Reads a whole text as a number the way a script's Number() does for
// decimal text: surrounding white space is ignored, blank text is 0, an
// optional sign, digits with an optional fraction and exponent, or
// "Infinity". nullopt when the text is not such a number.
std::optional<double> parseNumberText(std::string_view text);

}  // namespace tavro::engine
