// Numbers written the way the chat's prompt texts write them.
#pragma once

#include <cstdint>
#include <string>

namespace tavro::chat {

// "1,234,567"; negative numbers keep their sign.
std::string groupDigits(int64_t value);

// `value` with exactly `decimals` decimals ("0.50").
std::string fixedDecimals(double value, int decimals);

// `value` to `digits` significant digits, in exponent form ("1.23e+3") when
// the exponent is below −6 or at least `digits`, else in fixed form with
// trailing zeros kept ("0.40").
std::string significantDigits(double value, int digits);

// The shortest text that reads back as `value` ("5", "0.5", "1e+21").
std::string plainNumber(double value);

}  // namespace tavro::chat
