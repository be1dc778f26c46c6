#include "engine/keys/address_validation.h"

#include "sdk/address.h"

namespace tavro::engine {
namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::optional<std::string> prefixOfAddress(std::string_view address) {
  std::string_view prefix = address.substr(0, address.find(':'));
  if (prefix.empty()) return std::nullopt;
  return std::string(prefix);
}

bool isAddressFor(std::string_view text, const std::optional<std::string>& expectedPrefix) {
  std::string_view address = trimmed(text);
  // The SDK's validate and its parser accept exactly the same texts, so one
  // check stands for both.
  if (address.empty() || !sdk::Address::validate(address)) return false;
  return !expectedPrefix || address.substr(0, address.find(':')) == *expectedPrefix;
}

}  // namespace tavro::engine
