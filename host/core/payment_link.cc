/*
 * Accepts a command-line argument as a payment link when it fits the size limit, has no byte at or
 * below space nor DEL, and starts with a known scheme, a colon and at least one more character.
 */
#include "host/core/payment_link.h"

namespace tavro::host {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `argument` begins with `scheme` (any case) and a colon.
bool hasScheme(std::string_view argument, std::string_view scheme) {
  // The colon must sit right after the scheme, so "tavrotest:x" never matches "tavro".
  if (argument.size() <= scheme.size() || argument[scheme.size()] != ':') return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    if (lower(argument[i]) != scheme[i]) return false;
  }
  return true;
}

}  // namespace

bool isPaymentLink(std::string_view argument) {
  if (argument.size() > kMaxPaymentLinkBytes) return false;
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  for (const std::string_view scheme : kPaymentLinkSchemes) {
    if (hasScheme(argument, scheme) && argument.size() > scheme.size() + 1) return true;
  }
  return false;
}

}  // namespace tavro::host
