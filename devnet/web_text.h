// Text of the web services: URL paths, query strings and form bodies in,
// HTML out.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tavro::devnet {

// Percent-decoding; `plusIsSpace` for query and form components. Throws
// tavro::Error on a broken escape.
std::string urlDecode(std::string_view text, bool plusIsSpace);

// "a=1&b=x+y" → {a: "1", b: "x y"}, as a query string or an
// application/x-www-form-urlencoded body; the first of repeated names wins.
// Throws like urlDecode.
std::map<std::string, std::string> parseFormFields(std::string_view text);

// `text` with & < > " ' replaced by character references, safe inside HTML
// text and quoted attribute values.
std::string htmlEscape(std::string_view text);

}  // namespace tavro::devnet
