// Amount texts for screens: formatting tavi as TVO and reading what the user
// typed. The UI keeps a TypeScript copy (ui/src/format/amount.ts); both run
// against tests/data/amount-text-cases.json.
#pragma once

#include <string>
#include <string_view>

#include "sdk/types.h"

namespace tavro::engine {

using sdk::Tavi;

// Whole TVO, then "." and up to 8 decimals without trailing zeros; "-" in
// front when `negative`. No grouping: 150000000 -> "1.5", 1 -> "0.00000001".
std::string formatTavi(Tavi amount, bool negative = false);

// "," between groups of three digits of the part before the first ".":
// "1234567.5" -> "1,234,567.5".
std::string groupThousands(std::string_view text);

// formatTavi with the fraction cut (not rounded) to 4 digits and the whole
// part grouped: 123456789012 -> "1,234.5678", 99999 -> "0.0009".
std::string formatTaviShort(Tavi amount, bool negative = false);

// A decimal TVO text in tavi; throws "Invalid amount." otherwise.
Tavi corvaToTavi(std::string_view text);

// What the user typed in an amount field, in tavi. White space, underscores
// and apostrophes are ignored; commas are allowed only as thousands
// grouping. Throws tavro::Error with "Enter an amount.", "Use a dot for
// decimals (e.g. 12.5), not a comma." or "Invalid amount.".
Tavi parseAmountText(std::string_view text);

}  // namespace tavro::engine
