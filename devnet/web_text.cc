#include "devnet/web_text.h"

#include "sdk/error.h"

namespace tavro::devnet {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Decodes percent escapes and, when plusIsSpace is set, '+' as a space: "a%2Fb+c" gives "a/b c",
// or "a/b+c" without it. A '%' without two hex digits after it throws.
std::string urlDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // Needs two characters after the '%'; "%4" at the end of the text throws.
      if (i + 2 >= text.size()) throw Error("broken percent escape");
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) throw Error("broken percent escape");
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(plusIsSpace && text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

// Splits on '&' and then on the first '='. try_emplace keeps the first value of a repeated key, so
// "q=a&q=b&x" gives q "a" and x "". An empty pair such as "&&" stores the key "".
std::map<std::string, std::string> parseFormFields(std::string_view text) {
  std::map<std::string, std::string> fields;
  while (!text.empty()) {
    size_t amp = text.find('&');
    std::string_view pair = text.substr(0, amp);
    size_t eq = pair.find('=');
    std::string key = urlDecode(pair.substr(0, eq), true);
    std::string value = eq == std::string_view::npos ? "" : urlDecode(pair.substr(eq + 1), true);
    fields.try_emplace(std::move(key), std::move(value));
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
  return fields;
}

// Escapes the five characters HTML gives meaning to, so the result fits inside element text and
// inside single- or double-quoted attribute values.
std::string htmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace tavro::devnet
